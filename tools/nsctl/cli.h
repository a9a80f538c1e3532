// The command line: the table of commands and their options, parsing into
// an Invocation, and the help and usage texts.
#ifndef NSCTL_CLI_H
#define NSCTL_CLI_H

#include <omniORB4/CORBA.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace nsctl {

struct Invocation;

struct OptionSpec {
  const char* name;       // without the leading "--"
  const char* valueName;  // nullptr for a flag
  const char* help;
};

struct CommandSpec {
  const char* name;
  const char* arguments;  // synopsis after the command name
  const char* summary;
  const char* details;  // extra help text, may be empty
  std::vector<OptionSpec> options;
  size_t minArgs;
  size_t maxArgs;
  int (*run)(Invocation&);
};

// One parsed command line.
struct Invocation {
  const CommandSpec* command = nullptr;        // nullptr: no command given
  std::vector<std::string> args;               // positional arguments after the command
  std::map<std::string, std::string> options;  // command options given (flags: "")
  std::vector<std::string> orbArgs;            // "-ORBxxx value" pairs, in order
  std::string server;                          // --server value
  bool serverGiven = false;
  bool json = false;
  bool verbose = false;
  // TLS: --tls, or any of the files (or their environment variables).
  bool tls = false;
  std::string tlsCa, tlsCert, tlsKey;
  bool help = false;
  CORBA::ORB_ptr orb = CORBA::ORB::_nil();  // set once the command runs

  bool Has(const std::string& option) const { return options.count(option) != 0; }
  std::string Value(const std::string& option, const std::string& fallback = "") const;
};

const std::vector<CommandSpec>& Commands();
const CommandSpec* FindCommand(const std::string& name);

// Parses argv (without argv[0]). Throws UsageError.
Invocation ParseCommandLine(const std::vector<std::string>& argv);

// Full help of the tool (command == nullptr) or of one command.
void PrintHelp(FILE* out, const CommandSpec* command);
// The short usage shown after a usage error.
void PrintUsage(FILE* out, const CommandSpec* command);

}  // namespace nsctl

#endif
