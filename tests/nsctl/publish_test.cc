// nsctl publish as a long-running process: the name is bound while it
// runs, bound again after the name server restarts empty, and removed on
// SIGTERM or SIGINT with exit status 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "nsctl_runner.h"
#include "nstest/harness.h"

namespace nsctltest {
namespace {

using nstest::WaitFor;
using std::chrono::seconds;

CosNaming::NamingContext_ptr BoundedRoot(const nstest::NameServer& server) {
  CosNaming::NamingContext_var root = server.Root();
  CORBA::Object_var bounded = nstest::WithCallTimeout(root, std::chrono::seconds(2));
  return CosNaming::NamingContext::_unchecked_narrow(bounded);
}

// Depends on the library reading NSCLIENT_CHECK_INTERVAL_MS and
// reconnecting after the server's loss: with the default interval of a
// minute the name comes back only after the deadline below.
TEST(NsctlPublish, KeepsTheNameAcrossAServerRestartAndRemovesItOnSigterm) {
  nstest::NsServer server;
  const std::string top = UniqueName("Pub");
  CORBA::Object_var object = LiveObject();
  Nsctl publish({"--verbose", "--server", "127.0.0.1:" + std::to_string(server.port()), "publish",
                 top + ".Svc", "--kind", "svc", Ior(object)},
                {{"NSCLIENT_CHECK_INTERVAL_MS", "500"}});
  ASSERT_TRUE(publish.WaitForStdout("published " + top + "/Svc.svc/", seconds(30)))
      << publish.err();
  const std::string bound = top + "/Svc.svc/" + std::to_string(publish.pid()) + "/emptynodeid";
  CosNaming::NamingContext_var root = BoundedRoot(server);
  ASSERT_TRUE(IsBound(root, bound));

  server.Kill();
  server.Start();  // empty: nsserver keeps nothing
  root = BoundedRoot(server);
  EXPECT_FALSE(IsBound(root, bound));
  EXPECT_TRUE(WaitFor(
      [&] {
        publish.Drain();
        return IsBound(root, bound);
      },
      seconds(20)))
      << "not bound again; stderr:\n"
      << publish.err();

  publish.Signal(SIGTERM);
  EXPECT_EQ(publish.Wait(seconds(30)), 0) << publish.err();
  EXPECT_NE(publish.out().find("unregistered " + top + "/Svc.svc/"), std::string::npos)
      << publish.out();
  EXPECT_FALSE(IsBound(root, top + "/Svc.svc"));
}

TEST(NsctlPublish, JsonDocumentAndSigint) {
  nstest::NsServer server;
  const std::string top = UniqueName("PubJson");
  CORBA::Object_var object = LiveObject();
  Nsctl publish(
      {"--json", "publish", top + ".Svc", Ior(object)},
      {{"NSCLIENT_SERVER", "iiop://127.0.0.1:" + std::to_string(server.port()) + "/NameService"}});
  ASSERT_TRUE(publish.WaitForStdout("}\n", seconds(30))) << publish.err();
  const Json doc = Json::parse(publish.out());
  EXPECT_EQ(doc["event"], "published");
  EXPECT_EQ(doc["path"], top + ".Svc");
  EXPECT_EQ(doc["pid"], publish.pid());
  EXPECT_EQ(doc["fullName"], top + "/Svc/" + std::to_string(publish.pid()) + "/emptynodeid");
  CosNaming::NamingContext_var root = BoundedRoot(server);
  EXPECT_TRUE(IsBound(root, top + "/Svc/" + std::to_string(publish.pid()) + "/emptynodeid"));

  publish.Signal(SIGINT);
  EXPECT_EQ(publish.Wait(seconds(30)), 0) << publish.err();
  EXPECT_FALSE(IsBound(root, top + "/Svc"));
  // One JSON line per event: published, then unregistered.
  const std::string& out = publish.out();
  const size_t firstEnd = out.find('\n');
  ASSERT_NE(firstEnd, std::string::npos) << out;
  EXPECT_EQ(Json::parse(out.substr(0, firstEnd)), doc);
  const Json last = Json::parse(out.substr(firstEnd + 1));
  EXPECT_EQ(last["event"], "unregistered");
  EXPECT_EQ(last["fullName"], doc["fullName"]);
}

// --wait 0: no waiting; a key that cannot work never waits.
TEST(NsctlPublish, FailsAtOnceWithoutWaitOrWithAKeyThatCannotWork) {
  const std::string port = std::to_string(nstest::FreeLoopbackPort());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--server", "127.0.0.1:" + port, "publish", "A.B", "corbaloc:iiop:1.2@127.0.0.1:1/x",
            "--wait", "0"},
           {"--server", "127.0.0.1:" + port + "/NameService", "publish", "A.B",
            "corbaloc:iiop:1.2@127.0.0.1:1/x"}}) {
    const Result r = RunNsctl(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(HasErrorLine(r.err, NS_ERR_NO_FACTORY)) << r.err;
    EXPECT_EQ(r.out.find("waiting"), std::string::npos) << r.out;
  }
}

// A server that is not there yet: one line says publish waits, and the
// name is published once the server starts on that port.
TEST(NsctlPublish, WaitsForTheServerThenPublishes) {
  const int port = nstest::FreeLoopbackPort();
  const std::string top = UniqueName("PubWait");
  CORBA::Object_var object = LiveObject();
  Nsctl publish({"--json", "--server", "127.0.0.1:" + std::to_string(port), "publish", top + ".Svc",
                 Ior(object)},
                {{"NSCLIENT_CALL_TIMEOUT_MS", "2000"}});
  ASSERT_TRUE(publish.WaitForStdout("\"event\":\"waiting\"", seconds(30))) << publish.err();
  EXPECT_NE(publish.out().find("connection refused at 127.0.0.1:" + std::to_string(port)),
            std::string::npos)
      << publish.out();
  nstest::NsServer::Options options;
  options.port = port;
  nstest::NsServer server(options);
  ASSERT_TRUE(publish.WaitForStdout("\"event\":\"published\"", seconds(60))) << publish.err();
  size_t waiting = 0;
  const std::string event = "\"event\":\"waiting\"";
  for (size_t at = publish.out().find(event); at != std::string::npos;
       at = publish.out().find(event, at + 1))
    ++waiting;
  EXPECT_EQ(waiting, 1u) << publish.out();
  CosNaming::NamingContext_var root = BoundedRoot(server);
  EXPECT_TRUE(IsBound(root, top + "/Svc/" + std::to_string(publish.pid()) + "/emptynodeid"));
  publish.Signal(SIGTERM);
  EXPECT_EQ(publish.Wait(seconds(30)), 0) << publish.err();
}

// SIGTERM while waiting ends publish with status 0 and a line that says
// nothing was published.
TEST(NsctlPublish, SigtermWhileWaitingEndsIt) {
  Nsctl publish({"--server", "127.0.0.1:" + std::to_string(nstest::FreeLoopbackPort()), "publish",
                 "A.B", "corbaloc:iiop:1.2@127.0.0.1:1/x"},
                {{"NSCLIENT_CALL_TIMEOUT_MS", "1000"}});
  ASSERT_TRUE(publish.WaitForStdout("waiting for the name server", seconds(30))) << publish.err();
  publish.Signal(SIGTERM);
  EXPECT_EQ(publish.Wait(seconds(30)), 0) << publish.err();
  EXPECT_NE(publish.out().find("nothing was published"), std::string::npos) << publish.out();
}

// --wait bounds the wait: the error after it, exit status 1.
TEST(NsctlPublish, GivesUpAfterTheWait) {
  const Result r = RunNsctl({"--server", "127.0.0.1:" + std::to_string(nstest::FreeLoopbackPort()),
                             "publish", "A.B", "corbaloc:iiop:1.2@127.0.0.1:1/x", "--wait", "1"},
                            {{"NSCLIENT_CALL_TIMEOUT_MS", "1000"}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("waiting for the name server"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("gave up waiting after 1 s"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace nsctltest
