// resolve: the reference bound at a path, for scripts. A path that holds
// the library's registrations (path / process id / node id) gives the
// registered objects' references instead of the context's.
#include "commands.h"
#include "errors.h"
#include "naming.h"
#include "output.h"
#include "paths.h"
#include "session.h"
#include "target.h"

namespace nsctl {

int RunResolve(Invocation& inv) {
  const Target target = ParseTarget("resolve", inv.args[0], inv.Value("kind"), inv.Has("kind"));
  MakeKey("resolve", target.Dotted(), target.Kind());  // the same limits as the library's records
  Session session(inv, false);
  CosNaming::NamingContext_var root = session.Root();
  Resolved resolved = ResolveTarget(root, target);

  Json iors = Json::array();
  Json registrations = Json::array();
  if (resolved.isContext) {
    try {
      CosNaming::NamingContext_var context = CosNaming::NamingContext::_narrow(resolved.object);
      if (!CORBA::is_nil(context)) {
        for (const Registration& r : RegisteredObjects(context)) {
          CORBA::String_var ior = inv.orb->object_to_string(r.object);
          std::vector<NameText> names = resolved.names;
          names.push_back(r.pidName);
          names.push_back(r.node);
          iors.push_back(ior.in());
          registrations.push_back({{"pid", r.pid},
                                   {"node", r.node.id},
                                   {"fullName", StandardName(names)},
                                   {"ior", ior.in()}});
        }
      }
    } catch (const CORBA::Exception& e) {
      throw FromCorba(e, "resolve " + target.Shown());
    }
  }
  if (iors.empty()) {
    CORBA::String_var ior = inv.orb->object_to_string(resolved.object);
    iors.push_back(ior.in());
  }
  if (inv.json) {
    PrintJson({{"path", target.Dotted()},
               {"kind", target.Kind()},
               {"fullName", resolved.Standard()},
               {"type", resolved.isContext ? "context" : "object"},
               {"iors", iors},
               {"registrations", registrations}});
  } else {
    for (const auto& ior : iors) PrintLine(ior.get<std::string>());
  }
  return 0;
}

}  // namespace nsctl
