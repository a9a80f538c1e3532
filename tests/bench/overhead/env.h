// What every benchmark part shares: the ORB, the server's root context
// reached directly (the raw side, once with the library's call timeout and
// once without any), the object that is registered, the server key of the
// library handles, and the names both sides use.
#ifndef NSBENCH_ENV_H
#define NSBENCH_ENV_H

#include <omniORB4/CORBA.h>

#include <cstdint>
#include <string>

#include "nskey.h"

namespace nsbench {

struct Env {
  CORBA::ORB_ptr orb;                      // not owned
  CosNaming::NamingContext_var root;       // raw root context, with rawTimeoutMs
  CosNaming::NamingContext_var plainRoot;  // raw root context without a timeout
  uint32_t rawTimeoutMs = 0;               // the call timeout of the raw side (0: none)
  std::string tag;                         // appended to every context: one per run
  CORBA::Object_var object;                // the object every row registers
  std::u16string serverKey;                // "iiop://127.0.0.1:PORT/NameService"
  std::string processId;                   // decimal process id
  std::string nodeId;                      // QVNNODEAUTHID, or "emptynodeid"
  double phaseSeconds = 120;               // time bound of each measured phase
};

// An NCKey record holding `id` and `kind` (ASCII).
NCKey Key(const std::string& id, const std::string& kind = "");
// The binding the library makes for `name`.`kind` registered in the
// one-name context `context`: context / name.kind / process id / node id.
CosNaming::Name ObjectName(const Env& env, const std::string& context, const std::string& name,
                           const std::string& kind);
// "<prefix>_<i>" with i zero-padded to six digits.
std::string Numbered(const char* prefix, size_t i);

}  // namespace nsbench

#endif
