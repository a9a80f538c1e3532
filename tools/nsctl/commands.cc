// The table of commands: synopsis, help text, options and argument counts.
#include "commands.h"

#include <cstdio>

namespace nsctl {

namespace {

// Shared option spec for the commands where --kind is the exact kind of the last name, empty by
// default. find declares its own --kind instead, because there it is a pattern that defaults to %.
const OptionSpec kKind = {"kind", "K", "kind of the last name (default: empty)"};

}  // namespace

// Each entry lists, in order: the name, the synopsis of arguments, a one-line summary, the longer
// help text (empty: none), the options, the minimum and maximum count of positional arguments, and
// the handler. An option whose value name is nullptr is a flag that takes no value.
const std::vector<CommandSpec>& Commands() {
  // A function-local static, built once on the first call; every caller gets a reference to the
  // same vector for the life of the process. The positional counts must match each synopsis, for
  // example: register takes PATH plus either an IOR or nothing (with --context), hence 1 to 2;
  // rename needs exactly PATH and NEWNAME, hence 2 and 2; list, prune and help take at most one
  // optional argument, hence 0 to 1; and status and shutdown take none.
  static const std::vector<CommandSpec> commands = {
      {"find",
       "PATTERN [--kind K] [--context PATH] [--check] [--ior]",
       "wildcard search: one row per match (path, kind, object or context)",
       "'%' matches any run of characters, dots included, ignoring case. The names\n"
       "before the first name with a '%' are looked up as written (case included,\n"
       "empty kinds). Objects registered through the library end in\n"
       ".<pid>.<node id> with an empty kind: every instance of a service is\n"
       "'Path.Service%'. NAME is each match's standard name with every kind\n"
       "(Path/Service.kind/<pid>/<node id>), which every command takes as PATH.\n"
       "When nothing matched: 'nsctl: no match ...' on stderr, exit status 1; a\n"
       "--context that is not bound is an error (37).",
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
       "The object is bound under nsctl's own process id, and nsctl ends at once:\n"
       "no live process stands behind the entry. 'publish' keeps an entry for as\n"
       "long as it runs; 'prune' removes entries of processes that are gone.",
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
       "While the name server is not there, publish says once that it is waiting\n"
       "and tries again with the library's backoff (0.1 s growing to the probe\n"
       "interval), without end or for --wait SECONDS. Then the library's background\n"
       "thread probes one registration every NSCLIENT_PROBE_INTERVAL_MS (default\n"
       "1000: a name server restart is noticed and the name registered again within\n"
       "about a second) and checks everything every NSCLIENT_CHECK_INTERVAL_MS\n"
       "(default 60000). On SIGINT or SIGTERM the name is unregistered and nsctl\n"
       "exits 0. Each event is one line on stdout (with --json one JSON document\n"
       "per line): waiting, published, unregistered.",
       {kKind, {"wait", "SECONDS", "give up after waiting this long for the name server"}},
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
      {"prune",
       "[PATH] [--yes]",
       "unbind the entries below PATH of processes that are gone and objects that do not exist",
       "An entry (path / process id / node id) is unbound only when its process id\n"
       "names no live process on this host AND its object does not exist (asked\n"
       "with _non_existent within NSCLIENT_CALL_TIMEOUT_MS). An object that cannot\n"
       "be reached is kept. prune lists what it found and asks before it unbinds.",
       {kKind, {"yes", nullptr, "unbind without asking"}},
       0,
       1,
       RunPrune},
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
  // The order of the entries here is the order in which the tool's help lists the commands.
  return commands;
}

// With no argument the tool's own help is printed (a null command).
int RunHelp(Invocation& inv) {
  // Otherwise the named command's help is printed, whatever FindCommand returns for the name.
  PrintHelp(stdout, inv.args.empty() ? nullptr : FindCommand(inv.args[0]));
  return 0;
}

}  // namespace nsctl
