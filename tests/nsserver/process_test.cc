// nsserver as a process: command line, IOR file, clean shutdown on
// signals and on killServer, refusal of a port that is taken.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <ostream>
#include <string>

#include "implserv.hh"
#include "nstest/harness.h"

namespace {

using nstest::ParseName;

// NSCLIENT_BIN_DIR is joined to the program name at compile time; the tests that start nsserver
// themselves, outside the harness, run this path.
const std::string kServer = NSCLIENT_BIN_DIR "/nsserver";

class ShutdownBySignal : public ::testing::TestWithParam<int> {};

// Each instance starts a server, sends it one signal, and expects exit code 0. An exit on the
// signal itself would give a different code.
TEST_P(ShutdownBySignal, ExitsCleanly) {
  nstest::NsServer server;
  // ASSERT stops the test when the signal could not be sent, so it does not wait for an exit that
  // will not come.
  ASSERT_EQ(0, kill(server.pid(), GetParam()));
  EXPECT_EQ(0, server.WaitForExit());
}

INSTANTIATE_TEST_SUITE_P(Signals, ShutdownBySignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                           // Any value other than SIGTERM is named SIGINT; this holds only because
                           // the suite lists exactly these two signals.
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

TEST(NsServerProcess, KillServerStopsItWithTheGivenExitCode) {
  nstest::NsServer server;
  CORBA::Object_var obj = nstest::TestOrb()->string_to_object(server.FactoryCorbaloc().c_str());
  // _narrow gives nil when the object at the corbaloc is not a TEVSFactory; the ASSERT keeps the
  // call below from using nil.
  ImplServ::TEVSFactory_var factory = ImplServ::TEVSFactory::_narrow(obj);
  ASSERT_FALSE(CORBA::is_nil(factory));
  // The argument is expected back as the process exit code. A nonzero value such as 3 cannot be
  // mistaken for a normal exit.
  factory->killServer(3);
  EXPECT_EQ(3, server.WaitForExit());
}

TEST(NsServerProcess, WritesTheRootIorToTheIorFile) {
  // The pid in the name keeps test runs happening at the same time from sharing a file.
  const std::string path =
      ::testing::TempDir() + "nsserver-root-" + std::to_string(getpid()) + ".ior";
  nstest::NsServer::Options options;
  options.extraArgs = {"--ior-file", path};
  nstest::NsServer server(options);

  std::ifstream in(path);
  std::string ior;
  std::getline(in, ior);
  // The file is removed before the first ASSERT, so a failing check does not leave it behind.
  std::remove(path.c_str());
  // rfind with start 0 returns 0 only when the text begins with "IOR:".
  ASSERT_EQ(0u, ior.rfind("IOR:", 0));
  CORBA::Object_var obj = nstest::TestOrb()->string_to_object(ior.c_str());
  CosNaming::NamingContext_var byIor = CosNaming::NamingContext::_narrow(obj);
  CosNaming::NamingContext_var byCorbaloc = server.Root();
  // A context bound through the IOR reference and then found through the corbaloc shows that both
  // refer to the same root.
  CosNaming::NamingContext_var made = byIor->bind_new_context(ParseName("via-ior"));
  CORBA::Object_var found = byCorbaloc->resolve(ParseName("via-ior"));
  EXPECT_TRUE(found->_is_equivalent(made));
}

TEST(NsServerProcess, RefusesAPortThatIsTaken) {
  nstest::NsServer first;
  nstest::ProgramResult second =
      nstest::RunProgram({kServer, "--port", std::to_string(first.port())});
  EXPECT_NE(0, second.exitCode);
  EXPECT_EQ(std::string::npos, second.output.find("ready"));
  EXPECT_TRUE(first.Answers());
}

struct CommandLineCase {
  const char* label;
  std::vector<std::string> args;
  int exitCode;
  // An empty string always matches, because find("") returns 0, so the empty cases check only the
  // exit code.
  const char* outputHas;
};

// Test names show the label only.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.label; }

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, ExitCodeAndOutput) {
  std::vector<std::string> argv = {kServer};
  // The case's arguments follow the program path, as argv[1] onwards.
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  nstest::ProgramResult result = nstest::RunProgram(argv);
  EXPECT_EQ(GetParam().exitCode, result.exitCode);
  EXPECT_NE(std::string::npos, result.output.find(GetParam().outputHas)) << result.output;
}

// Exit code 2 is expected for every argument error. Code 1 is expected for a stats file that
// cannot be written, a failure that comes after the arguments were accepted.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(CommandLineCase{"help", {"--help"}, 0, "--member HOST:PORT"},
                      CommandLineCase{"bad_port", {"--port", "http"}, 2, ""},
                      CommandLineCase{"port_too_big", {"--port", "65536"}, 2, ""},
                      CommandLineCase{"member_without_port", {"--member", "hostonly"}, 2, ""},
                      CommandLineCase{"missing_value", {"--cluster"}, 2, ""},
                      CommandLineCase{"unknown", {"--frobnicate"}, 2, ""},
                      CommandLineCase{"stats_interval_zero", {"--stats-interval-ms", "0"}, 2, ""},
                      CommandLineCase{"stats_file_missing", {"--stats-file"}, 2, ""},
                      CommandLineCase{"stats_file_unwritable",
                                      {"--port", "1", "--stats-file", "/nonexistent/dir/stats"},
                                      1,
                                      ""}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
