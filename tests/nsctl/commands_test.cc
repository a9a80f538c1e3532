// nsctl's commands as processes against nsserver and omniNames on
// loopback: text and JSON output, exit status and error messages. Trees
// are seeded through CosNaming in the library's layout (path, process-id
// context, node-id name), so reading commands do not depend on nsctl's
// own registration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "nsclient.h"
#include "nsctl_runner.h"
#include "nstest/harness.h"

namespace nsctltest {
namespace {

// One name server of each kind for the whole suite; each test works below
// a top-level name of its own.
struct Servers {
  // Both servers start on the first call to Shared and then live until the process exits, shared
  // by every test in the suite.
  std::unique_ptr<nstest::NsServer> ns;
  std::unique_ptr<nstest::OmniNames> omni;
};
// Function-local static: each server is created only while its pointer is still empty. Later calls
// return the same running pair.
Servers& Shared() {
  static Servers servers;
  if (!servers.ns) servers.ns = std::make_unique<nstest::NsServer>();
  if (!servers.omni) servers.omni = std::make_unique<nstest::OmniNames>();
  return servers;
}

enum class Kind { NsServer, OmniNames };

// Each test of this fixture runs once per Kind, so nsserver and omniNames are held to the same
// expectations unless a test branches on GetParam().
class OnBothServers : public ::testing::TestWithParam<Kind> {
 protected:
  nstest::NameServer& server() {
    if (GetParam() == Kind::NsServer) return *Shared().ns;
    return *Shared().omni;
  }
  // nsserver through its factory ("host:port"), omniNames by IIOP address.
  std::string key() {
    const std::string port = std::to_string(server().port());
    return GetParam() == Kind::NsServer ? "127.0.0.1:" + port
                                        : "iiop://127.0.0.1:" + port + "/NameService";
  }
  // --server and the key go before the given args, in the global-option position ahead of the
  // command.
  Result Nsctl(std::vector<std::string> args, const Env& env = {}) {
    args.insert(args.begin(), {"--server", key()});
    return RunNsctl(args, env);
  }
  // The root is narrowed from a reference that carries a 10-second call timeout, so a hung server
  // fails the test instead of blocking it. Callers take the returned pointer into a _var.
  CosNaming::NamingContext_ptr Root() {
    CosNaming::NamingContext_var root = server().Root();
    CORBA::Object_var bounded = nstest::WithCallTimeout(root, std::chrono::seconds(10));
    return CosNaming::NamingContext::_narrow(bounded);
  }
};

// The name generator turns each parameter into a readable test-name suffix, "nsserver" or
// "omniNames".
INSTANTIATE_TEST_SUITE_P(Nsctl, OnBothServers, ::testing::Values(Kind::NsServer, Kind::OmniNames),
                         [](const auto& info) {
                           return info.param == Kind::NsServer ? "nsserver" : "omniNames";
                         });

TEST_P(OnBothServers, FindListAndResolveShowTheSeededTree) {
  const std::string top = UniqueName("Find");
  CosNaming::NamingContext_var root = Root();
  CORBA::Object_var live = LiveObject(), dead = DeadObject();
  // Each seeded path follows the library's layout: a name with kind svc, then a process-id context
  // (4242), then the node-id object binding.
  BindPath(root, top + "/Services/Printer.svc/4242/emptynodeid", live);
  BindPath(root, top + "/Services/Scanner.svc/4243/node7", dead);
  // Binding x and then unbinding it leaves Archive/Empty as an empty context, so it shows up in
  // list but gives no row in find.
  BindPath(root, top + "/Archive/Empty/x", live);
  root->unbind(nstest::ParseName(top + "/Archive/Empty/x"));

  // find: one row per object, liveness and reference on request.
  Result r = Nsctl({"--json", "find", top + ".%", "--check", "--ior"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Json doc = r.json();
  EXPECT_EQ(doc["pattern"], top + ".%");
  EXPECT_EQ(doc["kind"], "%");
  std::map<std::string, Json> byPath;
  // Rows are keyed by path so the checks do not depend on the order in which find returns them.
  for (const Json& m : doc["matches"]) byPath[m["path"]] = m;
  const std::string printer = top + ".Services.Printer.4242.emptynodeid";
  const std::string scanner = top + ".Services.Scanner.4243.node7";
  // Exactly the two object bindings match; the empty Archive context adds none.
  ASSERT_EQ(byPath.size(), 2u) << doc.dump(2);
  EXPECT_EQ(byPath[printer]["type"], "object");
  EXPECT_EQ(byPath[printer]["alive"], true);
  // DeadObject's reference is reported as not alive, which the text form below shows as "not
  // reachable".
  EXPECT_EQ(byPath[scanner]["alive"], false);
  CORBA::Object_var fromIor =
      nstest::TestOrb()->string_to_object(byPath[printer]["ior"].get<std::string>().c_str());
  EXPECT_TRUE(fromIor->_is_equivalent(live));

  r = Nsctl({"find", top + ".%", "--check"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("PATH"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(printer), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("not reachable"), std::string::npos) << r.out;

  // A literal path finds its binding; a context below the root is searched.
  r = Nsctl({"--json", "find", "Services.Printer", "--kind", "svc", "--context", top});
  // With --context top, both the search and the reported paths are relative to top, so the match
  // is just "Services.Printer".
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.json()["matches"].size(), 1u) << r.out;
  EXPECT_EQ(r.json()["matches"][0]["path"], "Services.Printer");

  // Nothing matched: exit 1, an empty result and a plain line, no error
  // code; a context that is not there is an error.
  r = Nsctl({"--json", "find", top + ".%.Nothing"});
  // An empty match is exit 1 with a plain "no match" line, unlike the missing context below, which
  // gives a NOT_FOUND error line and no "no match" text.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.json()["matches"].empty());
  EXPECT_FALSE(HasErrorLine(r.err)) << r.err;
  EXPECT_NE(r.err.find("nsctl: no match for " + top + ".%.Nothing (kind %)\n"), std::string::npos)
      << r.err;
  r = Nsctl({"find", "%", "--context", top + ".Missing"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(HasErrorLine(r.err, NS_ERR_NOT_FOUND)) << r.err;
  EXPECT_EQ(r.err.find("no match"), std::string::npos) << r.err;

  // list: the tree as it is, contexts and objects marked.
  r = Nsctl({"--json", "list", top});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  doc = r.json();
  EXPECT_EQ(doc["type"], "context");
  // The test expects Archive before Services among top's children, and for Empty to be nested
  // under Archive.
  ASSERT_EQ(doc["children"].size(), 2u);
  EXPECT_EQ(doc["children"][0]["name"], "Archive");
  EXPECT_EQ(doc["children"][0]["children"][0]["name"], "Empty");
  const Json& services = doc["children"][1];
  EXPECT_EQ(services["name"], "Services");
  const Json& printerNode = services["children"][0];
  EXPECT_EQ(printerNode["id"], "Printer");
  EXPECT_EQ(printerNode["kind"], "svc");
  EXPECT_EQ(printerNode["type"], "context");
  // Printer.svc, then 4242, then emptynodeid: the object sits two levels under the registered name
  // and is typed "object".
  EXPECT_EQ(printerNode["children"][0]["children"][0]["name"], "emptynodeid");
  EXPECT_EQ(printerNode["children"][0]["children"][0]["type"], "object");

  r = Nsctl({"list", top});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("|-- Archive/"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("|-- Printer.svc/"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("`-- emptynodeid"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("object"), std::string::npos) << r.out;

  // With depth 1, Services is listed but without a children member at all.
  r = Nsctl({"--json", "list", top, "--depth", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(r.json()["children"][1].contains("children")) << r.out;

  // resolve: a registration's path gives the registered object.
  r = Nsctl({"resolve", top + ".Services.Printer", "--kind", "svc"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // resolve prints the reference followed by one newline; the newline is cut before the IOR is
  // parsed.
  ASSERT_EQ(r.out.back(), '\n');
  CORBA::Object_var resolved =
      nstest::TestOrb()->string_to_object(r.out.substr(0, r.out.size() - 1).c_str());
  EXPECT_TRUE(resolved->_is_equivalent(live));
  r = Nsctl({"--json", "resolve", top + ".Services.Scanner", "--kind", "svc"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The pid and node of a registration come from the process-id context and node-id name seeded
  // above (4243 and node7).
  EXPECT_EQ(r.json()["registrations"][0]["pid"], 4243);
  EXPECT_EQ(r.json()["registrations"][0]["node"], "node7");

  // Without --kind the name looks for Printer with an empty kind, which was never bound; a list of
  // a missing context fails the same way, with exit 1 and NOT_FOUND.
  for (const std::vector<std::string>& missing : std::vector<std::vector<std::string>>{
           {"resolve", top + ".Services.Printer"}, {"list", top + ".Nowhere"}}) {
    r = Nsctl(missing);
    EXPECT_EQ(r.exitCode, 1) << missing[0];
    EXPECT_TRUE(HasErrorLine(r.err, NS_ERR_NOT_FOUND)) << r.err;
  }
}

TEST_P(OnBothServers, RegisterReregisterUnregisterContexts) {
  const std::string top = UniqueName("Ctx");
  CosNaming::NamingContext_var root = Root();
  Result r = Nsctl({"register", top, "--context"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "registered " + top + "\n");
  r = Nsctl({"--json", "register", top + ".Sub", "--kind", "grp", "--context"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.json()["command"], "register");
  EXPECT_EQ(r.json()["type"], "context");
  EXPECT_TRUE(IsBound(root, top + "/Sub.grp"));

  // Registering the same context a second time is refused with ALREADY_BOUND, not treated as
  // success.
  r = Nsctl({"register", top, "--context"});  // already bound
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(HasErrorLine(r.err, NS_ERR_ALREADY_BOUND)) << r.err;

  r = Nsctl({"--json", "unregister", top + ".Sub", "--kind", "grp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.json()["path"], top + ".Sub");
  EXPECT_FALSE(IsBound(root, top + "/Sub.grp"));
  // A second unregister finds nothing and reports NOT_FOUND.
  r = Nsctl({"unregister", top + ".Sub", "--kind", "grp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(HasErrorLine(r.err, NS_ERR_NOT_FOUND)) << r.err;
}

// Object registrations on omniNames need the library to create the
// missing contexts (Printer.svc and the process-id context).
TEST_P(OnBothServers, RegisterObjectsReregisterAndUnregister) {
  const std::string top = UniqueName("Obj");
  CosNaming::NamingContext_var root = Root();
  CORBA::Object_var first = LiveObject(), second = LiveObject();
  Result r = Nsctl({"register", top + ".Printer", "--kind", "svc", Ior(first)});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "registered " + top + ".Printer (kind svc)\n");
  r = Nsctl({"resolve", top + ".Printer", "--kind", "svc"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Only the first line of the output is taken as the IOR.
  CORBA::Object_var bound =
      nstest::TestOrb()->string_to_object(r.out.substr(0, r.out.find('\n')).c_str());
  EXPECT_TRUE(bound->_is_equivalent(first));

  // reregister replaces the object under the same name, with second in place of first.
  r = Nsctl({"--json", "reregister", top + ".Printer", "--kind", "svc", Ior(second)});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.json()["command"], "reregister");
  r = Nsctl({"--json", "find", top + ".%"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_GE(r.json()["matches"].size(), 1u);

  r = Nsctl({"unregister", top + ".Printer", "--kind", "svc"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(IsBound(root, top + "/Printer.svc"));
}

// Renaming is checked per server: on omniNames it must fail with CANNOT_PROCEED and leave the old
// name bound, and on nsserver it must succeed.
TEST_P(OnBothServers, RenameNeedsTheExtension) {
  const std::string top = UniqueName("Ren");
  CosNaming::NamingContext_var root = Root();
  CORBA::Object_var live = LiveObject();
  BindPath(root, top + "/Old.svc/1/emptynodeid", live);
  const Result r = Nsctl({"--json", "rename", top + ".Old", "New", "--kind", "svc"});
  if (GetParam() == Kind::OmniNames) {
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(HasErrorLine(r.err, NS_ERR_CANNOT_PROCEED)) << r.err;
    EXPECT_TRUE(IsBound(root, top + "/Old.svc"));
    return;
  }
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.json()["newPath"], top + ".New");
  EXPECT_EQ(r.json()["newKind"], "svc");
  EXPECT_FALSE(IsBound(root, top + "/Old.svc"));
  // The whole registration moves, including its process-id context and node-id binding below the
  // new name.
  EXPECT_TRUE(IsBound(root, top + "/New.svc/1/emptynodeid"));
}

TEST_P(OnBothServers, StatusByEveryKeySource) {
  const std::string corbaloc = server().RootCorbaloc();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    Env env;
    const char* source;
  };
  // The last case sets both sources, so it shows that --server wins over NSCLIENT_SERVER, which
  // points at an unreachable port.
  const std::vector<Case> cases = {
      {"--server", {"--server", key(), "--json", "status"}, {}, "--server"},
      {"environment", {"--json", "status"}, {{"NSCLIENT_SERVER", key()}}, "NSCLIENT_SERVER"},
      {"initial reference",
       {"-ORBInitRef", "NameService=" + corbaloc, "--json", "status"},
       {},
       "initial reference"},
      {"--server before the environment",
       {"--server", key(), "--json", "status"},
       {{"NSCLIENT_SERVER", "127.0.0.1:1"}},
       "--server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = RunNsctl(c.args, c.env);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Json doc = r.json();
    EXPECT_EQ(doc["keySource"], c.source);
    EXPECT_EQ(doc["connectionOk"], true);
    EXPECT_GE(doc["roundTripMs"].get<double>(), 0.0);
    EXPECT_EQ(doc["clusterCache"], ClusterCachePath());
    EXPECT_EQ(doc["cluster"], "");
    // The server field holds the key only for nsserver reached through --server or the
    // environment; through the initial reference, and for omniNames, it is expected empty.
    const bool byServerName =
        GetParam() == Kind::NsServer && std::string(c.source) != "initial reference";
    EXPECT_EQ(doc["server"], byServerName ? key() : "") << doc.dump(2);
  }
  const Result r = RunNsctl({"--server", key(), "status"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* label : {"server:", "cluster:", "cached members:", "cluster cache:",
                            "connection check:  ok", "round trip:"})
    EXPECT_NE(r.out.find(label), std::string::npos) << label << "\n" << r.out;
}

TEST(NsctlCluster, StatusShowsTheClusterAndItsCachedMembers) {
  // Three members under one unique cluster name; the key is that name with "@" in front.
  const auto members = nstest::StartNsCluster(UniqueName("c"), 3);
  const std::string cluster = "@" + members[0]->options().cluster;
  // Connecting by one member's name teaches the cache the cluster.
  Result r = RunNsctl({"--server", "127.0.0.1:" + std::to_string(members[0]->port()), "status"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunNsctl({"--server", cluster, "--json", "status"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Json doc = r.json();
  EXPECT_EQ(doc["cluster"], cluster);
  // After one connection by a member's address, the cache lists all three members of the cluster.
  EXPECT_EQ(doc["clusterMembers"].size(), 3u) << doc.dump(2);
  EXPECT_EQ(doc["connectionOk"], true);
}

TEST(NsctlNoServer, SaysHowToNameOne) {
  // No --server, no NSCLIENT_SERVER and an ORB without a NameService
  // initial reference (an empty configuration file).
  char config[] = "/tmp/nsctl-omniorb-cfg.XXXXXX";
  // mkstemp leaves an empty file. Passed as OMNIORB_CONFIG, it gives an ORB with no NameService
  // initial reference.
  const int fd = mkstemp(config);
  ASSERT_GE(fd, 0);
  close(fd);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"find", "x.%"}, {"status"}, {"list"}}) {
    SCOPED_TRACE(args[0]);
    const Result r = RunNsctl(args, {{"OMNIORB_CONFIG", config}});
    EXPECT_EQ(r.exitCode, 1);
    // A missing server is reported as hints on what to pass, not as a library error line, though
    // the exit status is still 1.
    EXPECT_FALSE(HasErrorLine(r.err)) << r.err;
    for (const char* hint :
         {"no name server given", "--server", "NSCLIENT_SERVER", "-ORBInitRef NameService="})
      EXPECT_NE(r.err.find(hint), std::string::npos) << hint << "\n" << r.err;
  }
  // The empty configuration file is removed only after all three commands have run.
  unlink(config);
}

TEST(NsctlUnreachable, FailsWithTheLibraryErrorWithinTheCallTimeout) {
  nstest::NsServer frozen;
  frozen.Freeze();
  const int closed = nstest::FreeLoopbackPort();
  // The keys cover a closed port in both key forms, an IOR, and the frozen server in both key
  // forms.
  const std::vector<std::string> keys = {
      "127.0.0.1:" + std::to_string(closed),
      "iiop://127.0.0.1:" + std::to_string(closed) + "/NameService",
      "IOR:0123",
      "127.0.0.1:" + std::to_string(frozen.port()),
      "iiop://127.0.0.1:" + std::to_string(frozen.port()) + "/NameService",
  };
  for (const std::string& key : keys) {
    for (const char* command : {"status", "list", "find"}) {
      SCOPED_TRACE(key + " " + command);
      std::vector<std::string> args = {"--server", key, command};
      if (std::string(command) == "find") args.push_back("%");
      // The process deadline of RunNsctl is the bound: it must end by itself.
      const Result r = RunNsctl(args, {{"NSCLIENT_CALL_TIMEOUT_MS", "1000"}});
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_TRUE(HasErrorLine(r.err)) << r.err;
      EXPECT_NE(r.err.find(key.substr(0, 8)), std::string::npos) << r.err;
    }
  }
  // The loop uses only EXPECT checks, so this line is reached whatever the outcomes were.
  frozen.Thaw();
}

}  // namespace
}  // namespace nsctltest
