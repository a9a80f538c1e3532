// nsctl on names with a dot that another client created: omniORB's
// nameclt binds Demo/x\.y/Obj (a context named "x.y") beside
// Demo/x/y/Other in nsserver. nsctl writes such a name with its dot
// escaped, finds it by pattern, reports each binding once, and resolves
// the escaped path to the object bound there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nsctl_runner.h"
#include "nstest/harness.h"

namespace nsctltest {
namespace {

TEST(NsctlEscapedPaths, ForeignNamesWithADotAreFoundAndResolved) {
  nstest::NsServer server;
  CORBA::Object_var obj = LiveObject();
  CORBA::Object_var other = LiveObject();
  const std::string nameclt = nstest::FindProgram("nameclt");
  const std::vector<std::pair<std::string, std::string>> bindings = {
      {"Demo/x\\.y/Obj", Ior(obj)}, {"Demo/x/y/Other", Ior(other)}};
  for (const auto& b : bindings) {
    const nstest::ProgramResult bound =
        nstest::RunProgram({nameclt, "-advanced", "-ORBInitRef",
                            "NameService=" + server.RootCorbaloc(), "bind", b.first, b.second});
    ASSERT_EQ(bound.exitCode, 0) << "nameclt bind " << b.first;
  }
  const std::vector<std::string> key = {"--server", "127.0.0.1:" + std::to_string(server.port())};
  auto nsctl = [&](std::vector<std::string> args) {
    args.insert(args.begin(), key.begin(), key.end());
    return RunNsctl(args);
  };

  struct FindCase {
    std::vector<std::string> args;
    std::vector<std::string> paths;  // sorted
  };
  const FindCase finds[] = {
      {{"--json", "find", "Demo.%.Obj"}, {"Demo.x\\.y.Obj"}},
      {{"--json", "find", "Demo.%", "--kind", "%"}, {"Demo.x.y.Other", "Demo.x\\.y.Obj"}},
  };
  for (const FindCase& c : finds) {
    SCOPED_TRACE(c.args[2]);
    const Result r = nsctl(c.args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (r.exitCode != 0) continue;
    std::vector<std::string> paths;
    const Json document = r.json();  // outlives the loop over its matches
    for (const Json& m : document["matches"]) paths.push_back(m["path"]);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, c.paths) << r.out;
  }

  const Result resolved = nsctl({"resolve", "Demo.x\\.y.Obj"});
  ASSERT_EQ(resolved.exitCode, 0) << resolved.err;
  ASSERT_FALSE(resolved.out.empty());
  CORBA::Object_var found =
      nstest::TestOrb()->string_to_object(resolved.out.substr(0, resolved.out.find('\n')).c_str());
  EXPECT_TRUE(found->_is_equivalent(obj));
}

}  // namespace
}  // namespace nsctltest
