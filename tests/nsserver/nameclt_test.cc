// nsserver against omniORB's nameclt, a client written by others: a
// session of bind, list, resolve, unbind and context removal, step by step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nstest/harness.h"

namespace {

struct Step {
  std::vector<std::string> args;  // "$IOR" stands for the IOR of context "a/b"
  int exitCode;
  std::string output;  // exact stdout; "IOR:" means any one IOR
};

TEST(NameClt, AgreesWithNsServer) {
  nstest::NsServer server;
  const std::string nameclt = nstest::FindProgram("nameclt");
  std::string ior;

  const std::vector<Step> session = {
      {{"list"}, 0, "TEV/\n"},
      {{"bind_new_context", "a/b"}, 0, "IOR:"},  // creates "a" on the way
      {{"list"}, 0, "TEV/\na/\n"},
      {{"list", "a"}, 0, "b/\n"},
      {{"bind", "a/x.k", "$IOR"}, 0, ""},
      {{"list", "a"}, 0, "b/\nx.k\n"},
      {{"resolve", "a/x.k"}, 0, "$IOR\n"},
      {{"bind", "a/x.k", "$IOR"}, 1, ""},  // already bound
      {{"rebind", "a/x.k", "$IOR"}, 0, ""},
      {{"bind", "p/q/o", "$IOR"}, 0, ""},  // intermediate contexts again
      {{"list", "p/q"}, 0, "o\n"},
      {{"unbind", "a/x.k"}, 0, ""},
      {{"resolve", "a/x.k"}, 1, ""},
      {{"remove_context", "a/b"}, 0, ""},
      {{"list", "a"}, 0, ""},
      {{"bind_new_context", "a"}, 1, ""},
  };

  for (const Step& step : session) {
    std::vector<std::string> argv = {nameclt, "-advanced", "-ORBInitRef",
                                     "NameService=" + server.RootCorbaloc()};
    std::string shown;
    for (const std::string& arg : step.args) {
      argv.push_back(arg == "$IOR" ? ior : arg);
      shown += " " + arg;
    }
    SCOPED_TRACE("nameclt" + shown);
    nstest::ProgramResult result = nstest::RunProgram(argv);
    EXPECT_EQ(step.exitCode, result.exitCode) << result.output;
    if (step.exitCode != 0) continue;
    if (step.output == "IOR:") {
      ASSERT_EQ(0u, result.output.rfind("IOR:", 0)) << result.output;
      ior = result.output.substr(0, result.output.find('\n'));
    } else if (step.output == "$IOR\n") {
      EXPECT_EQ(ior + "\n", result.output);
    } else {
      EXPECT_EQ(step.output, result.output);
    }
  }
}

}  // namespace
