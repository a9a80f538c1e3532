// Fuzz target: the dotted-path grammar on UTF-8 and UTF-16 text, and
// everything that cuts or walks a path with it (server-ID strings, NamePath
// components, CosNaming conversion, the names-object tree). Checks that
// the pieces agree with each other, not only that nothing crashes.
#include <omniORB4/CORBA.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dotted_path.h"
#include "fuzz_check.h"
#include "namepath.h"
#include "names_tree.h"
#include "serverid.h"

namespace {

template <typename Text>
void CheckGrammar(const Text& text) {
  const std::vector<Text> names = DottedPath::Split(text);
  FUZZ_CHECK(DottedPath::NameCount(text) == names.size());
  Text joined;
  bool emptyName = false;
  size_t start = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += typename Text::value_type('.');
    joined += names[i];
    emptyName = emptyName || names[i].empty();
    FUZZ_CHECK(DottedPath::NameStart(text, i) == start);
    start = DottedPath::EndOfName(text, start) + 1;
    // Any text escaped is one name that reads back as that text.
    const Text raw = DottedPath::Unescape(names[i]);
    const Text escaped = DottedPath::Escape(raw);
    FUZZ_CHECK(raw.empty() ? DottedPath::NameCount(escaped) == 0
                           : DottedPath::NameCount(escaped) == 1);
    FUZZ_CHECK(DottedPath::Unescape(escaped) == raw);
  }
  FUZZ_CHECK(joined == text);
  FUZZ_CHECK(DottedPath::HasEmptyName(text) == emptyName);
  FUZZ_CHECK(DottedPath::NameStart(text, names.size()) == DottedPath::npos);
  const Text whole = DottedPath::Escape(text);
  FUZZ_CHECK(DottedPath::Unescape(whole) == text);
}

void CheckPaths(const std::u16string& id, const std::u16string& kind) {
  const std::vector<std::u16string> names = DottedPath::Split(id);
  const SServerIDString serverId{SWCharString(id)};
  FUZZ_CHECK(serverId.getNNames() == names.size());
  const NamePath path(id, kind);
  FUZZ_CHECK(path.nameCount() == names.size());
  FUZZ_CHECK(path.hasEmptyName() == DottedPath::HasEmptyName(id));
  for (size_t i = 0; i < names.size(); ++i) {
    FUZZ_CHECK(serverId.getNameAt(i).str() == names[i]);
    const NamePath component = GetComponent(path, i);
    FUZZ_CHECK(component.id.str() == names[i]);
    FUZZ_CHECK(component.kind.str() == (i + 1 == names.size() ? kind : std::u16string()));
    const NamePath rest = GetRemainder(path, i);
    FUZZ_CHECK(rest.id.str() == id.substr(DottedPath::NameStart(id, i)));
    FUZZ_CHECK(GetComponentRange(path, i, 1).id.str() == names[i]);
  }
  FUZZ_CHECK(GetComponent(path, names.size()).isEmpty());
  if (!names.empty())
    FUZZ_CHECK(GetComponentRange(path, 0, static_cast<long>(names.size())).id == path.id);

  CosNaming::Name name;
  ToCosNamingName(path, name);
  FUZZ_CHECK(name.length() == names.size());

  // What the tree records under a path, it finds there again.
  // A withdrawal that is done leaves nothing behind.
  NamesTree tree;
  tree.Register(name, NameObjNode::Binding::kObject, CORBA::Object::_nil(), true);
  FUZZ_CHECK((tree.Find(name) != nullptr) == (name.length() != 0));
  tree.Withdraw(name, true);
  FUZZ_CHECK(tree.NodeCount() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string narrow(reinterpret_cast<const char*>(data), size);
  CheckGrammar(narrow);
  // The same bytes as UTF-16 units; the first NUL unit, if any, separates
  // the id from the kind.
  std::u16string wide;
  for (size_t i = 0; i + 1 < size; i += 2)
    wide += static_cast<char16_t>(data[i] | static_cast<char16_t>(data[i + 1]) << 8);
  CheckGrammar(wide);
  const size_t nul = wide.find(u'\0');
  const std::u16string id = wide.substr(0, nul);
  const std::u16string kind = nul == std::u16string::npos ? std::u16string() : wide.substr(nul + 1);
  CheckPaths(id, kind);
  return 0;
}
