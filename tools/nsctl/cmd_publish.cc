// publish: registers an object, keeps the registration alive with the
// library's background thread (reconnect, check, replay) until SIGINT or
// SIGTERM, then unregisters it and exits 0.
#include <signal.h>
#include <unistd.h>

#include "commands.h"
#include "errors.h"
#include "objects.h"
#include "output.h"
#include "paths.h"
#include "session.h"
#include "text.h"

namespace nsctl {

namespace {

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void BlockTerminationSignals() {
  const sigset_t set = TerminationSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int RunPublish(Invocation& inv) {
  const std::string path = inv.args[0];
  const std::string kind = inv.Value("kind");
  if (path.empty()) throw UsageError("publish", "the path is empty");
  const NCKey context = MakeKey("publish", "", ""), key = MakeKey("publish", path, kind);
  CORBA::Object_var object = ParseReference(inv.orb, "publish", inv.args[1]);
  const std::string shown = kind.empty() ? path : path + " (kind " + kind + ")";

  Session session(inv, true);
  if (!NS_Register(session.handle(), &context, &key, object._retn()))
    throw LastErrorOf(session.handle(), "publish " + shown);
  const long pid = static_cast<long>(getpid());
  char16_t serverName[1024] = {};
  const std::string server =
      NS_GetCMSName(session.handle(), serverName, 1024) ? ToUtf8(serverName, 1024) : std::string();
  if (inv.json) {
    PrintJson({{"command", "publish"},
               {"path", path},
               {"kind", kind},
               {"pid", pid},
               {"server", server},
               {"state", "published"}});
  } else {
    PrintLine("published " + shown + " (process " + std::to_string(pid) + ")" +
              (server.empty() ? "" : " on " + server) + "; waiting for SIGINT or SIGTERM");
  }

  const sigset_t set = TerminationSignals();
  int signal = 0;
  while (sigwait(&set, &signal) != 0) {
  }
  if (inv.verbose)
    std::fprintf(stderr, "nsctl: %s received, unregistering %s\n",
                 signal == SIGINT ? "SIGINT" : "SIGTERM", shown.c_str());
  // A name the server no longer holds (lost and not yet replayed) is gone
  // as asked: that is no failure.
  if (!NS_Unregister(session.handle(), &context, &key)) {
    uint32_t code = 0;
    NS_GetLastError(session.handle(), &code, nullptr, 0);
    if (code != NS_ERR_NOT_FOUND) throw LastErrorOf(session.handle(), "unregister " + shown);
  }
  if (!inv.json) PrintLine("unregistered " + shown);
  return 0;
}

}  // namespace nsctl
