// shutdown: killServer on the factory of the server the handle reached.
// The server decides whether this client may stop it; a refusal comes
// back as NO_PERMISSION, which main reports as error 31.
#include "commands.h"
#include "errors.h"
#include "output.h"
#include "seen_by.h"
#include "session.h"
#include "text.h"

namespace nsctl {

int RunShutdown(Invocation& inv) {
  Session session(inv, false);
  char16_t buffer[1024] = {};
  const std::string server =
      NS_GetCMSName(session.handle(), buffer, 1024) ? ToUtf8(buffer, 1024) : std::string();
  ImplServ::TEVSFactoryEx_var factory = FactoryOf(inv.orb, server, inv.tls);
  if (CORBA::is_nil(factory.in()))
    throw Failure(NS_ERR_NO_FACTORY, "shutdown: no server factory known for \"" + server + "\"");
  factory->killServer(0);
  if (inv.json) {
    PrintJson({{"command", "shutdown"}, {"server", server}});
  } else {
    PrintLine("asked " + server + " to stop");
  }
  return 0;
}

}  // namespace nsctl
