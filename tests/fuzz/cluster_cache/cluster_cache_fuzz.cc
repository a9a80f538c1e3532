// Fuzz target: the cluster cache file's text as any process (or a person
// with an editor) may have left it. A text that reads without damage is
// written again and must read back to the same clusters and members, as an
// update of the cache does with the entries it keeps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "clustercache_text.h"
#include "fuzz_check.h"
#include "socket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ClusterCacheEntry> entries;
  const char* why = nullptr;
  if (!ParseClusterCacheText(text, entries, why)) {
    FUZZ_CHECK(entries.empty() && why != nullptr);
    return 0;
  }
  std::vector<ClusterCacheEntry> again;
  FUZZ_CHECK(ParseClusterCacheText(SerialiseClusterCache(entries), again, why));
  FUZZ_CHECK(again.size() == entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    FUZZ_CHECK(again[i].first == entries[i].first);
    const std::vector<SWCharString> members = SplitMemberList(entries[i].second);
    const std::vector<SWCharString> membersAgain = SplitMemberList(again[i].second);
    FUZZ_CHECK(members == membersAgain);
    for (const SWCharString& m : members)
      FUZZ_CHECK(SocksHelpers::UnquoteForRegistry(SocksHelpers::QuoteForRegistry(m)) == m);
  }
  return 0;
}
