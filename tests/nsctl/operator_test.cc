// nsctl and nsserver as an operator meets them: one face for "nothing
// found", connection errors that name their cause and the key, JSON
// error documents, register's warning and prune, list columns with wide
// names, and nsserver's port options.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nsclient.h"
#include "nsctl_runner.h"
#include "nstest/harness.h"

namespace nsctltest {
namespace {

using std::chrono::seconds;

// This is the host:port form of nsctl's --server key.
std::string Key(const nstest::NameServer& server) {
  return "127.0.0.1:" + std::to_string(server.port());
}

TEST(NsctlNothingFound, OneFaceAndAContextThatIsNotThereIsAnError) {
  nstest::NsServer server;
  const std::string top = UniqueName("Ops");
  CORBA::Object_var object = LiveObject();
  ASSERT_EQ(RunNsctl({"--server", Key(server), "register", top + ".Services.Printer", "--kind",
                      "svc", Ior(object)})
                .exitCode,
            0);
  struct Case {
    std::vector<std::string> args;
    const char* hint;  // in the "no match" line
  };
  // The lower-cased top level differs from the bound name only in case. It must find nothing, with
  // the hint that names must be bound as written.
  std::string lower = top;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  // The second pattern goes below the leaf Printer, and the third filters Top's children by a kind
  // none of them has. The fourth uses '*', which is no wildcard. An empty hint is always found.
  const std::vector<Case> cases = {
      {{"find", lower + ".services.%"}, "must be bound as written"},
      {{"find", top + ".Services.Printer.%"}, "must be bound as written"},
      {{"find", top + ".%", "--kind", "svc"}, ""},
      {{"find", top + ".*"}, "'%' is the wildcard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    std::vector<std::string> args = {"--server", Key(server)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = RunNsctl(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(HasErrorLine(r.err)) << r.err;
    // The message quotes the pattern as it was given on the command line.
    EXPECT_NE(r.err.find("nsctl: no match for " + c.args[1]), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.hint), std::string::npos) << r.err;
    args.insert(args.begin(), "--json");
    r = RunNsctl(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.json()["matches"].empty()) << r.out;
    EXPECT_FALSE(r.json().contains("error")) << r.out;
  }
  // A --context that does not exist is an error with a code, unlike a pattern that matches
  // nothing.
  const Result r =
      RunNsctl({"--server", Key(server), "--json", "find", top + ".%", "--context", "Nope"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(HasErrorLine(r.err, NS_ERR_NOT_FOUND)) << r.err;
  const Json doc = r.json();
  EXPECT_EQ(doc["error"]["code"], NS_ERR_NOT_FOUND) << r.out;
  EXPECT_NE(doc["error"]["text"].get<std::string>().find("context Nope"), std::string::npos);
}

// A name with an escaped dot, registered by nsctl, is resolved and listed
// by the same dotted path.
TEST(NsctlEscapedDot, RegisteredNameIsResolvedAndListed) {
  nstest::NsServer server;
  // The escaped dot keeps "v1.2" as one component, so the path has two components, not three.
  const std::string path = UniqueName("Ops") + ".v1\\.2";
  CORBA::Object_var object = LiveObject();
  Result r = RunNsctl({"--server", Key(server), "register", path, "--kind", "svc", Ior(object)});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunNsctl({"--server", Key(server), "resolve", path, "--kind", "svc"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  CORBA::Object_var resolved =
      nstest::TestOrb()->string_to_object(r.out.substr(0, r.out.find('\n')).c_str());
  EXPECT_TRUE(resolved->_is_equivalent(object));
  r = RunNsctl({"--server", Key(server), "--json", "list", path, "--kind", "svc"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.json()["children"].size(), 1u) << r.out;
  // find's table: the full name first; no KIND column when no match has a kind.
  r = RunNsctl({"--server", Key(server), "find", path + "%", "--check"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The first six characters of the table's header line are "NAME" and two spaces.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')).substr(0, 6), "NAME  ") << r.out;
  EXPECT_EQ(r.out.find("KIND"), std::string::npos) << r.out;
  // Without the kind: not bound, and the message names the kind that is.
  r = RunNsctl({"--server", Key(server), "resolve", path});
  EXPECT_TRUE(HasErrorLine(r.err, NS_ERR_NOT_FOUND)) << r.err;
  EXPECT_NE(r.err.find("v1\\.2.svc (give the kind with --kind"), std::string::npos) << r.err;
}

TEST(NsctlConnectionErrors, NameTheCauseAndTheKey) {
  // Nothing listens on this port, so connecting to it is refused.
  const std::string closed = std::to_string(nstest::FreeLoopbackPort());
  struct Case {
    std::string key;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1:" + closed, "connection refused at 127.0.0.1:"},
      {"iiop://127.0.0.1:" + closed + "/NameService", "connection refused at 127.0.0.1:"},
      {"127.0.0.1:70000", "invalid port '70000'"},
      {"127.0.0.1:" + closed + "/NameService", "the key form is not recognised (accepted: "},
      {"@nosuch", "is not in the cluster cache " + ClusterCachePath()},
      {"IOR:0123", "the object reference in the key does not parse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const Result r =
        RunNsctl({"--server", c.key, "--json", "status"}, {{"NSCLIENT_CALL_TIMEOUT_MS", "2000"}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(HasErrorLine(r.err)) << r.err;
    const Json doc = r.json();
    ASSERT_TRUE(doc.contains("error")) << r.out;
    EXPECT_TRUE(doc["error"]["code"].is_number_integer());
    const std::string text = doc["error"]["text"];
    EXPECT_NE(text.find(c.cause), std::string::npos) << text;
    EXPECT_NE(text.find("server key '" + c.key + "'"), std::string::npos) << text;
  }
}

// The tests's object server: deactivating an object makes it one that
// does not exist (OBJECT_NOT_EXIST from a server that runs).
CORBA::Object_ptr GoneObject() {
  // After deactivation the ORB still serves the POA. Calls on the reference then get
  // OBJECT_NOT_EXIST, not a connection failure. _retn hands ownership to the caller.
  CORBA::Object_var object = LiveObject();
  PortableServer::ObjectId_var id = nstest::TestPoa()->reference_to_id(object);
  nstest::TestPoa()->deactivate_object(id);
  return object._retn();
}

TEST(NsctlPrune, RegisterWarnsAndPruneRemovesOnlyWhatNothingStandsBehind) {
  nstest::NsServer server;
  const std::string top = UniqueName("Prune");
  CORBA::Object_var live = LiveObject(), gone = GoneObject();
  Result r = RunNsctl(
      {"--server", Key(server), "--json", "register", top + ".Gone", "--kind", "svc", Ior(gone)});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("warning: the entry belongs to process"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nsctl publish"), std::string::npos) << r.err;
  // This pid is the one in the register's JSON. That nsctl process has exited by now, so prune
  // finds its process not running.
  const std::string gonePid = std::to_string(r.json()["pid"].get<long>());
  ASSERT_EQ(RunNsctl({"--server", Key(server), "register", top + ".Live", Ior(live)}).exitCode, 0);
  // An entry of this (running) process whose object does not exist.
  CosNaming::NamingContext_var root = server.Root();
  const std::string ownPid = std::to_string(getpid());
  // Bound under the test's own pid, which is running. prune keeps this entry although its object
  // is gone.
  BindPath(root, top + "/Mine.svc/" + ownPid + "/emptynodeid", gone);
  const std::string goneName = top + "/Gone.svc/" + gonePid + "/emptynodeid";

  // Not confirmed: nothing is unbound.
  r = RunNsctl({"--server", Key(server), "prune", top}, {}, seconds(90), "n\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("unbind 1 entry? [y/N]"), std::string::npos) << r.err;
  EXPECT_TRUE(IsBound(root, goneName));

  r = RunNsctl({"--server", Key(server), "prune", top, "--yes"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("removed " + goneName + " (process " + gonePid + " is not running"),
            std::string::npos)
      << r.out;
  std::printf("%s", r.out.c_str());  // the prune run, for the record
  EXPECT_FALSE(IsBound(root, goneName));
  // The pid context that held the removed entry is gone too.
  EXPECT_FALSE(IsBound(root, top + "/Gone.svc/" + gonePid));
  EXPECT_TRUE(IsBound(root, top + "/Mine.svc/" + ownPid + "/emptynodeid"));
  // A second prune finds nothing to remove. Live and Mine remain as kept, each with an integer
  // pid.
  r = RunNsctl({"--server", Key(server), "--json", "prune", top, "--yes"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Json after = r.json();  // outlives the loop over its entries
  EXPECT_TRUE(after["removed"].empty());
  ASSERT_EQ(after["kept"].size(), 2u) << r.out;
  for (const Json& kept : after["kept"]) EXPECT_TRUE(kept["pid"].is_number_integer());
}

// The mark column starts at one display column on every line, whatever
// the width of the names before it.
TEST(NsctlList, ColumnsAlignForWideNames) {
  nstest::NsServer server;
  const std::string top = UniqueName("Wide");
  // The three names are 4, 6 and 8 bytes long.
  for (const char* name : {"abcd", "\xe4\xb8\xad\xe6\x96\x87", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80"})
    ASSERT_EQ(
        RunNsctl({"--server", Key(server), "register", top + "." + std::string(name), "--context"})
            .exitCode,
        0);
  const Result r = RunNsctl({"--server", Key(server), "list", top});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Every child line: "|-- NAME/" or "`-- NAME/", spaces, "context".
  std::istringstream lines(r.out);
  std::string line;
  std::vector<size_t> gaps;
  while (std::getline(lines, line)) {
    // Only child lines contain "-- ". Other lines, such as the one for top itself, are skipped.
    if (line.find("-- ") == std::string::npos) continue;
    const size_t slash = line.find("/ ");
    // The search starts at the slash, so a name that contains "context" is not counted.
    const size_t mark = line.find("context", slash);
    ASSERT_NE(mark, std::string::npos) << line;
    // The gap counts the bytes between the name's "/ " and the mark column. All three gaps must be
    // equal.
    gaps.push_back(mark - slash);
  }
  ASSERT_EQ(gaps.size(), 3u) << r.out;
  EXPECT_EQ(gaps[0], gaps[1]) << r.out;
  EXPECT_EQ(gaps[1], gaps[2]) << r.out;
}

TEST(Nsserver, BusyPortSaysSo) {
  nstest::NsServer running;
  const std::string port = std::to_string(running.port());
  // The busy port is taken by the running server. The runner starts nsserver, and the whole of
  // stderr must be this single line.
  const Result r = RunNsctl({"--port", port}, {}, seconds(30), "", "nsserver");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "nsserver: port " + port + " is in use\n");
}

TEST(Nsserver, PortZeroPicksAFreePortAndTheReadyFileNamesIt) {
  char dir[] = "/tmp/nsserver-ready-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/port";
  Nsctl server({"--port", "0", "--ready-file", file}, {}, "", "nsserver");
  // The first newline ends the ready line that nsserver prints.
  ASSERT_TRUE(server.WaitForStdout("\n", seconds(30))) << server.err();
  const std::string ready = server.out();
  ASSERT_EQ(ready.rfind("nsserver ready on 127.0.0.1:", 0), 0u) << ready;
  const std::string port = ready.substr(ready.rfind(':') + 1, ready.size() - ready.rfind(':') - 2);
  EXPECT_NE(port, "0");
  std::ifstream in(file);
  std::string written;
  ASSERT_TRUE(std::getline(in, written));
  EXPECT_EQ(written, port);
  const Result status = RunNsctl({"--server", "127.0.0.1:" + written, "--json", "status"});
  EXPECT_EQ(status.exitCode, 0) << status.err;
  // After SIGTERM, nsserver is expected to exit with status 0 within 30 seconds.
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(seconds(30)), 0) << server.err();
  // The ready file is removed before rmdir, because rmdir needs an empty directory.
  unlink(file.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace nsctltest
