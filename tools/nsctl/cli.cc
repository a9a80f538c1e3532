// Command-line parsing and the help texts. Global options may stand before
// or after the command; command options only after it. "--name value" and
// "--name=value" are both accepted; "--" ends the options. Every "-ORB..."
// option takes the next argument as its value and goes to omniORB.
#include "cli.h"

#include "errors.h"

namespace nsctl {

namespace {

// Built once, on the first call. An entry whose valueName is null is a flag that takes no value.
const std::vector<OptionSpec>& GlobalOptions() {
  static const std::vector<OptionSpec> options = {
      {"server", "KEY",
       "server key: IOR, iiop://host:port/key, host:port or @cluster (default: "
       "$NSCLIENT_SERVER, then the ORB's NameService initial reference)"},
      {"json", nullptr, "write one JSON document instead of text"},
      {"verbose", nullptr, "library tracing on stderr"},
      {"tls", nullptr, "reach servers over TLS (corbaloc:ssliop: for server keys)"},
      {"tls-ca", "FILE", "CA certificates (PEM) the server is checked against ($NSCLIENT_TLS_CA)"},
      {"tls-cert", "FILE", "this client's certificate (PEM) ($NSCLIENT_TLS_CERT)"},
      {"tls-key", "FILE",
       "its private key (PEM; default: in --tls-cert) ($NSCLIENT_TLS_KEY; pass phrase in "
       "$NSCLIENT_TLS_KEY_PASSWORD)"},
      {"help", nullptr, "show help and exit"},
  };
  return options;
}

// Exact name match, taking the first entry that matches; null when no entry does.
const OptionSpec* FindOption(const std::vector<OptionSpec>& options, const std::string& name) {
  for (const OptionSpec& o : options)
    if (name == o.name) return &o;
  return nullptr;
}

// Empty until the command has been parsed; it names the command in UsageError messages.
std::string CommandName(const Invocation& inv) {
  return inv.command ? inv.command->name : std::string();
}

// The left column, "--name VALUE", is padded to 18 characters.
void PrintOptions(FILE* out, const std::vector<OptionSpec>& options) {
  for (const OptionSpec& o : options) {
    std::string left = std::string("--") + o.name;
    if (o.valueName) left += std::string(" ") + o.valueName;
    std::fprintf(out, "  %-18s %s\n", left.c_str(), o.help);
  }
}

}  // namespace

// Flags are stored with an empty value, so for a flag that was given this returns "" rather than
// the fallback.
std::string Invocation::Value(const std::string& option, const std::string& fallback) const {
  const auto it = options.find(option);
  return it == options.end() ? fallback : it->second;
}

const CommandSpec* FindCommand(const std::string& name) {
  for (const CommandSpec& c : Commands())
    if (name == c.name) return &c;
  return nullptr;
}

// One pass over argv, and the order of the checks matters. "-ORB..." is tested before the general
// "-" case, so it is not refused as an unknown option, and it takes the next argument even when
// that argument starts with "-". After "--", every argument is positional.
Invocation ParseCommandLine(const std::vector<std::string>& argv) {
  Invocation inv;
  bool optionsEnded = false;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (!optionsEnded && arg.compare(0, 4, "-ORB") == 0) {
      if (i + 1 >= argv.size()) throw UsageError(CommandName(inv), arg + " needs a value");
      inv.orbArgs.push_back(arg);
      inv.orbArgs.push_back(argv[++i]);
      continue;
    }
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Help may be asked for anywhere before "--". Errors met later in the loop still throw; only
    // the checks after the loop are skipped.
    if (!optionsEnded && (arg == "-h" || arg == "--help")) {
      inv.help = true;
      continue;
    }
    // A lone "-" is positional. Any other single-dash argument that is not -h or -ORB... is
    // refused.
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (arg.compare(0, 2, "--") != 0 || arg.size() == 2)
        throw UsageError(CommandName(inv), "unknown option '" + arg + "'");
      const size_t equals = arg.find('=');
      // Example: "--server=h:1" gives name "server" and value "h:1"; without "=", the npos length
      // takes the rest of the argument.
      const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
      // Global options are looked up first, so a command option with the same name as a global one
      // is never reached. A command option placed before its command is unknown, because no
      // command has been seen yet.
      const OptionSpec* global = FindOption(GlobalOptions(), name);
      const OptionSpec* local = inv.command ? FindOption(inv.command->options, name) : nullptr;
      const OptionSpec* known = global ? global : local;
      if (known == nullptr) throw UsageError(CommandName(inv), "unknown option '--" + name + "'");
      std::string value;
      // A valued option written without "=" takes the next argument, whatever it is: "--server
      // --json" sets the server to "--json".
      if (known->valueName) {
        if (equals != std::string::npos) {
          value = arg.substr(equals + 1);
        } else if (i + 1 < argv.size()) {
          value = argv[++i];
        } else {
          throw UsageError(CommandName(inv), "option '--" + name + "' needs a value");
        }
      } else if (equals != std::string::npos) {
        throw UsageError(CommandName(inv), "option '--" + name + "' takes no value");
      }
      // When an option is repeated, the last value wins, for globals and for command options
      // alike.
      if (global) {
        if (name == "server") {
          inv.server = value;
          inv.serverGiven = true;
        } else if (name == "json") {
          inv.json = true;
        } else if (name == "verbose") {
          inv.verbose = true;
        } else if (name == "tls") {
          inv.tls = true;
        } else if (name == "tls-ca") {
          inv.tlsCa = value;
        } else if (name == "tls-cert") {
          inv.tlsCert = value;
        } else if (name == "tls-key") {
          inv.tlsKey = value;
        }
      } else {
        inv.options[name] = value;
      }
      continue;
    }
    // The first positional argument names the command; later ones are its arguments.
    if (inv.command == nullptr) {
      inv.command = FindCommand(arg);
      if (inv.command == nullptr) throw UsageError("", "unknown command '" + arg + "'");
      continue;
    }
    inv.args.push_back(arg);
  }
  // Returning here lets "nsctl --help", and "nsctl CMD --help" even when CMD's arguments are
  // missing, skip the command and count checks.
  if (inv.help) return inv;
  if (inv.command == nullptr) throw UsageError("", "no command given");
  // "help [COMMAND]" shows the help of the tool or of a command.
  if (std::string(inv.command->name) == "help") {
    if (inv.args.size() > 1) throw UsageError("help", "too many arguments");
    if (!inv.args.empty() && FindCommand(inv.args[0]) == nullptr)
      throw UsageError("", "unknown command '" + inv.args[0] + "'");
    return inv;
  }
  // Example: with maxArgs 1 and arguments "a b", the message names 'b', the first argument over
  // the limit.
  if (inv.args.size() < inv.command->minArgs)
    throw UsageError(inv.command->name, "missing argument");
  if (inv.args.size() > inv.command->maxArgs)
    throw UsageError(inv.command->name,
                     "unexpected argument '" + inv.args[inv.command->maxArgs] + "'");
  return inv;
}

// The short form, for usage errors: a command's synopsis, or the list of command names.
void PrintUsage(FILE* out, const CommandSpec* command) {
  if (command != nullptr) {
    std::fprintf(out, "usage: nsctl [--server KEY] [--json] [--verbose] %s %s\n", command->name,
                 command->arguments);
    std::fprintf(out, "Try 'nsctl %s --help'.\n", command->name);
    return;
  }
  std::fprintf(out,
               "usage: nsctl [--server KEY] [--json] [--verbose] [-ORBoption value]... "
               "COMMAND [ARGS]\n");
  std::fprintf(out, "commands:");
  for (const CommandSpec& c : Commands()) std::fprintf(out, " %s", c.name);
  std::fprintf(out, "\nTry 'nsctl --help'.\n");
}

void PrintHelp(FILE* out, const CommandSpec* command) {
  if (command != nullptr) {
    std::fprintf(out, "usage: nsctl [global options] %s %s\n\n%s\n", command->name,
                 command->arguments, command->summary);
    // An empty details text prints nothing, not even the blank line.
    if (command->details[0] != '\0') std::fprintf(out, "\n%s\n", command->details);
    if (!command->options.empty()) {
      std::fprintf(out, "\noptions:\n");
      PrintOptions(out, command->options);
    }
    std::fprintf(out, "\nglobal options:\n");
    PrintOptions(out, GlobalOptions());
    std::fprintf(out, "  %-18s %s\n", "-ORBoption value", "passed to omniORB");
    return;
  }
  std::fprintf(out,
               "usage: nsctl [global options] COMMAND [ARGS]\n\n"
               "Looks at and changes a CORBA naming service through the nsclient library.\n"
               "Paths are dotted (A.B.C; a backslash escapes '.' or '\\' in a name), the\n"
               "kind applies to the last name. A path with a '/' is a standard stringified\n"
               "name that carries every name's kind (A/B.kind/C; '\\' escapes '/', '.' or\n"
               "'\\'), as find and list show it.\n\ncommands:\n");
  for (const CommandSpec& c : Commands()) std::fprintf(out, "  %-12s %s\n", c.name, c.summary);
  std::fprintf(out, "\nglobal options:\n");
  PrintOptions(out, GlobalOptions());
  std::fprintf(out, "  %-18s %s\n", "-ORBoption value", "passed to omniORB");
  std::fprintf(
      out,
      "\nexit status: 0 success, 1 failure (\"nsctl: error N: text\" on stderr, N the\n"
      "library's error code; with --json {\"error\": {\"code\": N, \"text\": ...}} on\n"
      "stdout), 2 usage error.\n"
      "environment: NSCLIENT_SERVER (server key), NSCLIENT_CALL_TIMEOUT_MS (bound of\n"
      "every remote call, default 10000), NSCLIENT_PROBE_INTERVAL_MS (publish's probe\n"
      "of its registration, default 1000), NSCLIENT_CHECK_INTERVAL_MS (publish's full\n"
      "check, default 60000), NSCLIENT_CLUSTER_CACHE, NSCLIENT_TRACE, NSCLIENT_TLS (1: TLS),\n"
      "NSCLIENT_TLS_CA, NSCLIENT_TLS_CERT, NSCLIENT_TLS_KEY, NSCLIENT_TLS_KEY_PASSWORD.\n"
      "Run 'nsctl COMMAND --help' for a command's options.\n");
}

}  // namespace nsctl
