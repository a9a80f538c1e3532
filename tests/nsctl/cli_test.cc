// nsctl's command line without a name server: help for the tool and every
// command, and the usage errors (exit status 2, message and short usage on
// stderr) that are found before anything is contacted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nsctl_runner.h"

namespace nsctltest {
namespace {

const std::vector<std::string> kCommands = {"find",       "list",   "register", "reregister",
                                            "unregister", "rename", "publish",  "resolve",
                                            "status",     "prune",  "help"};

TEST(NsctlHelp, ToolAndEveryCommandHaveHelp) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"help"}}) {
    const Result r = RunNsctl(args);
    EXPECT_EQ(r.exitCode, 0) << args[0];
    for (const std::string& command : kCommands)
      EXPECT_NE(r.out.find("  " + command + " "), std::string::npos) << command << "\n" << r.out;
  }
  for (const std::string& command : kCommands) {
    // Each command's help is asked for three ways. The form with --json before the command must
    // still print plain help on stdout with exit 0 and nothing on stderr.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {command, "--help"}, {"help", command}, {"--json", command, "-h"}}) {
      const Result r = RunNsctl(args);
      EXPECT_EQ(r.exitCode, 0) << command;
      // Each command's usage line starts with the global options placeholder, and every command's
      // help mentions the --server KEY option.
      EXPECT_NE(r.out.find("usage: nsctl [global options] " + command), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("--server KEY"), std::string::npos) << r.out;
      EXPECT_EQ(r.err, "");
    }
  }
}

// One usage error: the arguments, a part of the first stderr line, and a part of the short usage
// that must follow it.
struct UsageCase {
  const char* what;
  std::vector<std::string> args;
  const char* message;  // part of the first stderr line
  const char* usage;    // part of the usage line ("" for the tool's)
};

// Lengths chosen so the messages can be matched with their numbers: an 1100-character path gives
// "path too long: 1100" and a 300-character kind gives "kind too long: 300".
const std::string kLongPath(1100, 'p');
const std::string kLongKind(300, 'k');

// Every case here must be rejected from the command line alone, before any server is contacted.
// The usage part is "COMMAND" for errors found before a command is known, and the command's own
// usage otherwise.
const std::vector<UsageCase> kUsageCases = {
    {"no command", {}, "no command given", "COMMAND"},
    {"unknown command", {"frobnicate"}, "unknown command 'frobnicate'", "COMMAND"},
    {"unknown global option", {"--colour", "list"}, "unknown option '--colour'", "COMMAND"},
    {"unknown command option", {"list", "--check"}, "unknown option '--check'", "list [PATH]"},
    {"single dash option", {"find", "-x", "A"}, "unknown option '-x'", "find PATTERN"},
    {"missing argument", {"find"}, "missing argument", "find PATTERN"},
    {"extra argument", {"status", "more"}, "unexpected argument 'more'", "status"},
    {"option without value", {"find", "A", "--kind"}, "'--kind' needs a value", "find PATTERN"},
    {"flag with value", {"find", "A", "--check=yes"}, "takes no value", "find PATTERN"},
    {"ORB option without value", {"list", "-ORBInitRef"}, "-ORBInitRef needs a value", "list"},
    {"ORB option omniORB refuses", {"-ORBnoSuchOption", "1", "list"}, "omniORB", "COMMAND"},
    {"bad depth", {"list", "--depth", "two"}, "--depth needs a number", "list [PATH]"},
    {"negative depth", {"list", "--depth=-1"}, "--depth needs a number", "list [PATH]"},
    {"register without object", {"register", "A.B"}, "an IOR or --context", "register PATH"},
    {"register with both", {"register", "A.B", "IOR:00", "--context"}, "not both", "register"},
    {"unparsable IOR",
     {"register", "A.B", "IOR:zz"},
     "cannot parse the object reference",
     "register PATH"},
    {"unparsable IOR to publish",
     {"publish", "A.B", "not-a-reference"},
     "cannot parse the object reference",
     "publish PATH"},
    {"path too long", {"unregister", kLongPath}, "path too long: 1100", "unregister PATH"},
    {"pattern too long", {"find", kLongPath}, "path too long", "find PATTERN"},
    {"kind too long", {"resolve", "A", "--kind", kLongKind}, "kind too long: 300", "resolve"},
    {"new name too long", {"rename", "A.B", kLongPath}, "path too long", "rename PATH"},
    {"empty path", {"unregister", ""}, "the path is empty", "unregister PATH"},
    {"stringified name with --kind", {"resolve", "A/B.k", "--kind", "k"}, "drop --kind", "resolve"},
    {"bad stringified name", {"resolve", "A/B.k.j"}, "is no stringified name", "resolve PATH"},
    {"kinds on the way for the library",
     {"register", "A.k/B", "--context"},
     "only the last name of a path can carry a kind",
     "register PATH"},
    {"bad wait", {"publish", "A", "IOR:00", "--wait", "soon"}, "--wait needs a number", "publish"},
};

// The texts an operator reads about publish's probe and its waiting.
TEST(NsctlHelp, NamesTheProbeInterval) {
  // The probe interval variable must appear both in the tool's help and in publish's own help.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"publish", "--help"}}) {
    const Result r = RunNsctl(args);
    EXPECT_NE(r.out.find("NSCLIENT_PROBE_INTERVAL_MS"), std::string::npos) << r.out;
  }
  const Result r = RunNsctl({"publish", "--help"});
  // Only publish's help has to document its --wait option.
  EXPECT_NE(r.out.find("--wait SECONDS"), std::string::npos) << r.out;
}

// With --json a usage error is a JSON document on stdout too.
TEST(NsctlUsage, JsonUsageErrorIsADocument) {
  // The unreachable server at port 1 ensures that the depth error is found while parsing; reaching
  // the server instead would give a different status.
  const Result r =
      RunNsctl({"--json", "list", "--depth", "two"}, {{"NSCLIENT_SERVER", "127.0.0.1:1"}});
  EXPECT_EQ(r.exitCode, 2);
  const Json doc = r.json();
  // Code 0 together with usage true marks a command-line error, as opposed to an error code from
  // the library.
  EXPECT_EQ(doc["error"]["code"], 0);
  EXPECT_EQ(doc["error"]["usage"], true);
  EXPECT_NE(doc["error"]["text"].get<std::string>().find("--depth"), std::string::npos);
}

TEST(NsctlUsage, BadCommandLinesExitWithTwoAndShortUsage) {
  for (const UsageCase& c : kUsageCases) {
    SCOPED_TRACE(c.what);
    // A server that cannot be reached: no case may get as far as connecting.
    const Result r = RunNsctl(c.args, {{"NSCLIENT_SERVER", "127.0.0.1:1"}});
    // Exit status 2 and an empty stdout hold for every case, including the omniORB option error.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    // omniORB may write its own line first.
    EXPECT_TRUE(r.err.rfind("nsctl: ", 0) == 0 || r.err.find("\nnsctl: ") != std::string::npos)
        << r.err;
    // The case's message, the "usage: nsctl" line and the case's usage part must all appear
    // somewhere on stderr; their order is not checked.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string("usage: nsctl")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.usage), std::string::npos) << r.err;
    // The text "error " must not appear anywhere on stderr, so a usage error is never reported in
    // the same form as a library error line.
    EXPECT_EQ(r.err.find("error "), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace nsctltest
