// Dotted naming paths: splitting them with the library's grammar, NCKey
// records with their length limits, and listed names as text.
#include "paths.h"

#include <algorithm>

#include "dotted_path.h"
#include "errors.h"
#include "text.h"

namespace nsctl {

// Uses the library's grammar, so escaped dots stay inside a name.
std::vector<std::string> SplitPath(const std::string& path) { return DottedPath::Split(path); }

std::string ParentPath(const std::string& path) {
  const std::vector<std::string> names = SplitPath(path);
  std::string parent;
  // Joins the names as written with ".", so escapes inside names survive. Example: "a.b\.c.d"
  // gives "a.b\.c".
  for (size_t i = 0; i + 1 < names.size(); ++i) parent += (i ? "." : "") + names[i];
  return parent;
}

std::string LastName(const std::string& path) {
  const std::vector<std::string> names = SplitPath(path);
  return names.empty() ? std::string() : names.back();
}

// Lengths are counted in UTF-16 units and must stay below each maximum, so the zero-filled record
// keeps at least one terminating zero unit. A limit of N holds N-1 units.
NCKey MakeKey(const std::string& command, const std::string& id, const std::string& kind) {
  const std::u16string wideId = ToUtf16(id), wideKind = ToUtf16(kind);
  if (wideId.size() >= MAX_NCKEY_ID_LENGTH)
    throw UsageError(command, "path too long: " + std::to_string(wideId.size()) +
                                  " UTF-16 units, a record holds " +
                                  std::to_string(MAX_NCKEY_ID_LENGTH - 1));
  if (wideKind.size() >= MAX_NCKEY_KIND_LENGTH)
    throw UsageError(command, "kind too long: " + std::to_string(wideKind.size()) +
                                  " UTF-16 units, a record holds " +
                                  std::to_string(MAX_NCKEY_KIND_LENGTH - 1));
  // Value-initialised: every unit not copied stays zero.
  NCKey key{};
  std::copy(wideId.begin(), wideId.end(), key.id);
  std::copy(wideKind.begin(), wideKind.end(), key.kind);
  return key;
}

std::string ComponentText(const CosNaming::NameComponent& component) {
  std::string text = WireText(component.id);
  const std::string kind = WireText(component.kind);
  // The "." and the kind are added only when the kind is not empty.
  if (!kind.empty()) text += "." + kind;
  return text;
}

}  // namespace nsctl
