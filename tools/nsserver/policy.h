// The rights policy of nsserver: which client identity may read, which
// may administer the server (killServer, changes to the server registry)
// and below which path prefixes each may make which change. Read from a
// JSON file:
//
//   {"rules": [
//     {"identity": "ops-*", "read": true, "admin": true, "write": [""]},
//     {"identity": "alpha", "read": true, "write": ["Apps.Alpha"]},
//     {"identity": "beta", "read": true,
//      "write": {"bind": ["Apps.Beta"], "rebind": ["Apps.Beta"], "unbind": ["Apps.Beta"]}},
//     {"identity": "", "read": true}
//   ]}
//
// "identity" is a shell pattern (fnmatch: *, ?, [...]) matched against the
// common name of the client's verified certificate; the empty pattern
// stands for clients without a certificate and matches nothing else.
// Every rule that matches adds its rights. "write" is a list of prefixes
// for all seven write operations, or an object naming the operations
// (bind, rebind, unbind, bind_context, bind_new_context, rename, destroy)
// each with its own list. A prefix is a dotted path of names (a backslash
// escapes "." and "\"), compared with the ids of a binding's name, kinds
// aside; "" is every path.
#ifndef NSSERVER_POLICY_H
#define NSSERVER_POLICY_H

#include <array>
#include <string>
#include <vector>

// The write operations a policy names.
enum class WriteOp { kBind, kRebind, kUnbind, kBindContext, kBindNewContext, kRename, kDestroy };
constexpr size_t kWriteOps = 7;
const char* WriteOpName(WriteOp op);

// A path as the ids of its names, from the root.
using IdPath = std::vector<std::string>;

class Policy {
 public:
  // Reads and checks a policy file; false with a message on any error
  // (unreadable, not JSON, an unknown key or operation, a wrong type).
  bool Load(const std::string& path, std::string& error);

  bool MayRead(const std::string& identity) const;
  bool MayAdminister(const std::string& identity) const;
  bool MayWrite(const std::string& identity, WriteOp op, const IdPath& path) const;

  // Rules from JSON text (Load reads the file and calls it).
  bool Parse(const std::string& text, std::string& error);

 private:
  struct Rule {
    std::string identity;
    bool read = false;
    bool admin = false;
    std::array<std::vector<IdPath>, kWriteOps> write;
  };
  static bool Matches(const Rule& rule, const std::string& identity);

  std::vector<Rule> m_rules;
};

// True when `prefix` is `path` or a beginning of it.
bool HasPrefix(const IdPath& path, const IdPath& prefix);

#endif
