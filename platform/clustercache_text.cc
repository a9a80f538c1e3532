// Reading and writing the text of the cluster cache file.
#include "clustercache_text.h"

#include <sstream>

#include "socket.h"

namespace {

const char* const kHeader = "# nsclient cluster cache 1";

// A member list written again from its members, each quoted: the written
// list holds no tab, line break or stray backslash, so it reads back as
// the same members whatever the list it came from looked like.
SWCharString RequotedList(const SWCharString& list) {
  SWCharString out;
  bool first = true;
  for (const SWCharString& member : SplitMemberList(list)) {
    if (!first) out.concat(SWCharString(u";"));
    out.concat(SocksHelpers::QuoteForRegistry(member));
    first = false;
  }
  return out;
}

}  // namespace

bool ParseClusterCacheText(const std::string& text, std::vector<ClusterCacheEntry>& entries,
                           const char*& why) {
  entries.clear();
  if (text.empty()) return true;
  auto fail = [&](const char* reason) {
    why = reason;
    entries.clear();
    return false;
  };
  std::istringstream lines(text);
  std::string line;
  bool first = true;
  while (std::getline(lines, line)) {
    if (first) {
      first = false;
      if (line != kHeader) return fail("bad header");
      continue;
    }
    if (line.empty()) continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) return fail("line without cluster name and tab");
    SWCharString name, list;
    if (!name.copyFrom(line.substr(0, tab)) || !list.copyFrom(line.substr(tab + 1)))
      return fail("invalid UTF-8");
    SWCharString unquoted = SocksHelpers::UnquoteForRegistry(name);
    if (unquoted.isEmpty()) return fail("empty cluster name");
    entries.emplace_back(std::move(unquoted), list);
  }
  if (text.back() != '\n') return fail("truncated");
  return true;
}

std::string SerialiseClusterCache(const std::vector<ClusterCacheEntry>& entries) {
  std::string out = kHeader;
  out += '\n';
  for (const ClusterCacheEntry& e : entries) {
    if (e.first.isEmpty()) continue;  // a line that would not read back
    out += SocksHelpers::QuoteForRegistry(e.first).toUtf8();
    out += '\t';
    out += RequotedList(e.second).toUtf8();
    out += '\n';
  }
  return out;
}

std::vector<SWCharString> SplitMemberList(const SWCharString& list) {
  std::vector<SWCharString> members;
  const std::u16string& text = list.str();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u';', start);
    if (end == std::u16string::npos) end = text.size();
    SWCharString member =
        SocksHelpers::UnquoteForRegistry(SWCharString(text.substr(start, end - start)));
    if (!member.isEmpty()) members.push_back(std::move(member));
    start = end + 1;
  }
  return members;
}
