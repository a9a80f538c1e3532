// The table of commands: synopsis, help text, options and argument counts.
#include "commands.h"

#include <cstdio>

namespace nsctl {

namespace {

const OptionSpec kKind = {"kind", "K", "kind of the last name (default: empty)"};

}  // namespace

const std::vector<CommandSpec>& Commands() {
  static const std::vector<CommandSpec> commands = {
      {"find",
       "PATTERN [--kind K] [--context PATH] [--check] [--ior]",
       "wildcard search: one row per match (path, kind, object or context)",
       "'%' matches any run of characters, dots included; case is ignored.\n"
       "Objects registered through the library end in .<pid>.<node id> with an\n"
       "empty kind: every instance of a service is 'Path.Service%'.\n"
       "When nothing matched: 'nsctl: no match ...' on stderr, exit status 1.",
       {{"kind", "K", "kind pattern of the last name (default: %)"},
        {"context", "PATH", "search below this context (default: the root)"},
        {"check", nullptr, "also tell whether each object is alive"},
        {"ior", nullptr, "also print each reference"}},
       1,
       1,
       RunFind},
      {"list",
       "[PATH] [--kind K] [--depth N]",
       "the naming tree below a path, contexts and objects marked",
       "",
       {kKind, {"depth", "N", "levels below PATH to show (default: all)"}},
       0,
       1,
       RunList},
      {"register",
       "PATH [--kind K] (IOR | --context)",
       "bind an object (below PATH, its process id and node id) or a new context",
       "",
       {kKind, {"context", nullptr, "create a naming context instead of binding an object"}},
       1,
       2,
       RunRegister},
      {"reregister",
       "PATH [--kind K] (IOR | --context)",
       "bind again over whatever is bound at PATH",
       "",
       {kKind, {"context", nullptr, "create a naming context instead of binding an object"}},
       1,
       2,
       RunReregister},
      {"unregister",
       "PATH [--kind K]",
       "remove the binding at PATH",
       "",
       {kKind},
       1,
       1,
       RunUnregister},
      {"rename",
       "PATH NEWNAME [--kind K] [--new-kind K]",
       "rename a binding (NEWNAME is relative to PATH's context)",
       "Needs the name server's rename extension (nsserver has it; omniNames does not).",
       {kKind, {"new-kind", "K", "kind of the new name (default: the old kind)"}},
       2,
       2,
       RunRename},
      {"publish",
       "PATH [--kind K] IOR",
       "register and keep the registration alive until SIGINT or SIGTERM",
       "The background thread checks the connection and the registration every\n"
       "NSCLIENT_CHECK_INTERVAL_MS and registers again after a name server restart.\n"
       "On SIGINT or SIGTERM the name is unregistered and nsctl exits 0.\n"
       "A line (or JSON document) on stdout says when the name is published.",
       {kKind},
       2,
       2,
       RunPublish},
      {"resolve",
       "PATH [--kind K]",
       "print the reference bound at PATH (the registered objects' references when\n"
       "               PATH holds registrations)",
       "",
       {kKind},
       1,
       1,
       RunResolve},
      {"status",
       "",
       "the server and cluster reached, the cached members, and a timed connection check",
       "",
       {},
       0,
       0,
       RunStatus},
      {"shutdown",
       "",
       "stop the server reached (killServer on its factory)",
       "nsserver accepts it from loopback peers, or, with a rights policy, from an\n"
       "identity with the admin right; anyone else gets error 31 (NO_PERMISSION).",
       {},
       0,
       0,
       RunShutdown},
      {"help", "[COMMAND]", "help of the tool or of a command", "", {}, 0, 1, RunHelp},
  };
  return commands;
}

int RunHelp(Invocation& inv) {
  PrintHelp(stdout, inv.args.empty() ? nullptr : FindCommand(inv.args[0]));
  return 0;
}

}  // namespace nsctl
