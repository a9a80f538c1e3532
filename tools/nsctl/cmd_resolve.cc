// resolve: the reference bound at a path, for scripts. A path that holds
// the library's registrations (path / process id / node id) gives the
// registered objects' references instead of the context's.
#include "commands.h"
#include "errors.h"
#include "naming.h"
#include "output.h"
#include "paths.h"
#include "session.h"

namespace nsctl {

int RunResolve(Invocation& inv) {
  const std::string path = inv.args[0];
  const std::string kind = inv.Value("kind");
  MakeKey("resolve", path, kind);  // the same limits as the library's records
  Session session(inv, false);
  CosNaming::NamingContext_var root = session.Root();
  Resolved resolved = ResolvePath(root, path, kind);

  Json iors = Json::array();
  Json registrations = Json::array();
  if (resolved.isContext) {
    try {
      CosNaming::NamingContext_var context = CosNaming::NamingContext::_narrow(resolved.object);
      if (!CORBA::is_nil(context)) {
        for (const Registration& r : RegisteredObjects(context)) {
          CORBA::String_var ior = inv.orb->object_to_string(r.object);
          iors.push_back(ior.in());
          registrations.push_back({{"pid", r.pid}, {"node", r.node}, {"ior", ior.in()}});
        }
      }
    } catch (const CORBA::Exception& e) {
      throw FromCorba(e, "resolve " + path);
    }
  }
  if (iors.empty()) {
    CORBA::String_var ior = inv.orb->object_to_string(resolved.object);
    iors.push_back(ior.in());
  }
  if (inv.json) {
    PrintJson({{"path", path},
               {"kind", kind},
               {"type", resolved.isContext ? "context" : "object"},
               {"iors", iors},
               {"registrations", registrations}});
  } else {
    for (const auto& ior : iors) PrintLine(ior.get<std::string>());
  }
  return 0;
}

}  // namespace nsctl
