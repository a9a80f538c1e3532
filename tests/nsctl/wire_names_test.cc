// Non-ASCII names between the library (through nsctl) and omniORB's
// nameclt: names are UTF-8 on the wire. What the library registers reads
// the same in a client of UTF-8 native code set, and a name that a client
// of ISO-8859-1 native code set bound is listed, found and resolved by its
// text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nsctl_runner.h"
#include "nstest/harness.h"

namespace nsctltest {
namespace {

const char kCafe[] = "caf\xc3\xa9";        // "café" in UTF-8
const char kZhong[] = "\xe4\xb8\xad";      // U+4E2D in UTF-8
const char kCombeLatin1[] = "Comb\xe9";    // "Combé" in ISO-8859-1
const char kCombeUtf8[] = "Comb\xc3\xa9";  // "Combé" in UTF-8

// nameclt against a server's corbaloc root; `codeSet` empty: omniORB's
// default native char code set (ISO-8859-1).
nstest::ProgramResult Nameclt(const nstest::NameServer& server, const std::string& codeSet,
                              const std::vector<std::string>& args) {
  std::vector<std::string> argv = {nstest::FindProgram("nameclt"), "-advanced", "-ORBInitRef",
                                   "NameService=" + server.RootCorbaloc()};
  if (!codeSet.empty()) argv.insert(argv.end(), {"-ORBnativeCharCodeSet", codeSet});
  argv.insert(argv.end(), args.begin(), args.end());
  return nstest::RunProgram(argv);
}

TEST(WireNames, RegisteredNamesReadTheSameInAUtf8Client) {
  nstest::NsServer server;
  const std::string port = std::to_string(server.port());
  CORBA::Object_var object = LiveObject();
  // By the factory (the root's full reference) and by the corbaloc root.
  const std::vector<std::string> keys = {"127.0.0.1:" + port,
                                         "iiop://127.0.0.1:" + port + "/NameService"};
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    const std::string top = "Uni" + std::to_string(i) + kZhong;
    const Result r = RunNsctl(
        {"--server", keys[i], "register", top + "." + kCafe, "--kind", kZhong, Ior(object)});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    nstest::ProgramResult listed = Nameclt(server, "UTF-8", {"list"});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_NE(listed.output.find(top + "/\n"), std::string::npos) << listed.output;
    listed = Nameclt(server, "UTF-8", {"list", top});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.output, std::string(kCafe) + "." + kZhong + "/\n");
  }

  // A client of ISO-8859-1 native code set gets "café" converted to its
  // code set, and cannot list a context that holds a name outside it.
  ASSERT_EQ(RunNsctl({"--server", keys[0], "register", std::string("Latin.") + kCafe, "--context"})
                .exitCode,
            0);
  nstest::ProgramResult listed = Nameclt(server, "", {"list", "Latin"});
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_EQ(listed.output, "caf\xe9/\n");
  listed = Nameclt(server, "", {"list", std::string("Uni0") + kZhong});
  EXPECT_NE(listed.exitCode, 0);
}

// One name server of each kind, seeded by nameclt of ISO-8859-1 native
// code set with "L1/Combé.svc/7/emptynodeid" in the library's layout.
class Latin1Seeded : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      server = std::make_unique<nstest::NsServer>();
      key = "127.0.0.1:" + std::to_string(server->port());
    } else {
      server = std::make_unique<nstest::OmniNames>();
      key = "iiop://127.0.0.1:" + std::to_string(server->port()) + "/NameService";
    }
    object = LiveObject();
    const std::string svc = std::string("L1/") + kCombeLatin1 + ".svc";
    for (const std::vector<std::string>& step :
         std::vector<std::vector<std::string>>{{"bind_new_context", "L1"},
                                               {"bind_new_context", svc},
                                               {"bind_new_context", svc + "/7"},
                                               {"bind", svc + "/7/emptynodeid", Ior(object)}}) {
      ASSERT_EQ(Nameclt(*server, "", step).exitCode, 0) << step[0] << " " << step[1];
    }
  }

  std::unique_ptr<nstest::NameServer> server;
  std::string key;
  CORBA::Object_var object;
};

INSTANTIATE_TEST_SUITE_P(Servers, Latin1Seeded, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "nsserver" : "omniNames"; });

// nsctl's own listing and resolving, with its own code set (UTF-8) and
// with ISO-8859-1, where the name reaches it as the Latin-1 bytes.
TEST_P(Latin1Seeded, NsctlListsAndResolvesTheNameByItsText) {
  for (const std::vector<std::string>& codeSet :
       std::vector<std::vector<std::string>>{{}, {"-ORBnativeCharCodeSet", "ISO-8859-1"}}) {
    SCOPED_TRACE(codeSet.empty() ? "UTF-8" : codeSet[1]);
    std::vector<std::string> common = {"--server", key};
    common.insert(common.end(), codeSet.begin(), codeSet.end());
    const auto nsctl = [&](std::vector<std::string> args) {
      args.insert(args.begin(), common.begin(), common.end());
      return RunNsctl(args);
    };

    Result r = nsctl({"--json", "list", "L1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.json()["children"].size(), 1u) << r.out;
    EXPECT_EQ(r.json()["children"][0]["name"], std::string(kCombeUtf8) + ".svc");
    EXPECT_EQ(r.json()["children"][0]["id"], kCombeUtf8);

    r = nsctl({"resolve", std::string("L1.") + kCombeUtf8, "--kind", "svc"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    CORBA::Object_var resolved =
        nstest::TestOrb()->string_to_object(r.out.substr(0, r.out.find('\n')).c_str());
    EXPECT_TRUE(resolved->_is_equivalent(object));
  }
}

// The library's search, through nsctl find, with `orbArgs` for nsctl's ORB:
// one match, the name read as UTF-8 text, its reference the bound object.
void ExpectSearchFindsCombe(const std::string& key, const std::vector<std::string>& orbArgs,
                            CORBA::Object_ptr object) {
  std::vector<std::string> args = {"--server", key};
  args.insert(args.end(), orbArgs.begin(), orbArgs.end());
  args.insert(args.end(), {"--json", "find", "L1.%", "--ior"});
  const Result r = RunNsctl(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Json matches = r.json()["matches"];
  ASSERT_EQ(matches.size(), 1u) << r.out;
  EXPECT_EQ(matches[0]["path"], std::string("L1.") + kCombeUtf8 + ".7.emptynodeid");
  CORBA::Object_var found =
      nstest::TestOrb()->string_to_object(matches[0]["ior"].get<std::string>().c_str());
  EXPECT_TRUE(found->_is_equivalent(object));
}

// nsctl's ORB speaks UTF-8: both servers hand it the name as UTF-8.
TEST_P(Latin1Seeded, LibrarySearchFindsTheNameByItsText) {
  ExpectSearchFindsCombe(key, {}, object);
}

// An ORB of ISO-8859-1 native code set, as a caller's ORB is by default:
// the name reaches the library as the Latin-1 bytes. Disabled until the
// search reads listed names with DecodeWireName and resolves each listed
// binding by the components the server listed.
TEST_P(Latin1Seeded, LibrarySearchFindsTheLatin1BytesByTheirText) {
  ExpectSearchFindsCombe(key, {"-ORBnativeCharCodeSet", "ISO-8859-1"}, object);
}

}  // namespace
}  // namespace nsctltest
