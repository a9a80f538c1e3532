// NCKey records and CosNaming names of the benchmark's bindings.
#include "env.h"

#include <cstdio>

namespace nsbench {

// Copies at most MAX_NCKEY_ID_LENGTH - 1 characters of id and MAX_NCKEY_KIND_LENGTH - 1 of kind,
// so longer text is cut; the record starts zeroed, which keeps each field's last slot zero after
// the copy.
NCKey Key(const std::string& id, const std::string& kind) {
  NCKey key = {};
  for (size_t i = 0; i < id.size() && i + 1 < MAX_NCKEY_ID_LENGTH; ++i) key.id[i] = id[i];
  for (size_t i = 0; i < kind.size() && i + 1 < MAX_NCKEY_KIND_LENGTH; ++i) key.kind[i] = kind[i];
  return key;
}

CosNaming::Name ObjectName(const Env& env, const std::string& context, const std::string& name,
                           const std::string& kind) {
  CosNaming::Name out;
  // Four components, the binding the library makes: context, then name with its kind, then process
  // id and node id; every component but the second has an empty kind.
  out.length(4);
  out[0].id = context.c_str();
  out[0].kind = "";
  out[1].id = name.c_str();
  out[1].kind = kind.c_str();
  out[2].id = env.processId.c_str();
  out[2].kind = "";
  out[3].id = env.nodeId.c_str();
  out[3].kind = "";
  return out;
}

// Numbered("chk", 7) gives "chk_000007"; indices above 999999 just get more digits, and the
// 64-byte buffer cuts a very long prefix.
std::string Numbered(const char* prefix, size_t i) {
  char text[64];
  std::snprintf(text, sizeof text, "%s_%06zu", prefix, i);
  return text;
}

}  // namespace nsbench
