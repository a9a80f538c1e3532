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
  ASSERT_TRUE(publish.WaitForStdout("published " + top + ".Svc", seconds(30))) << publish.err();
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
  EXPECT_NE(publish.out().find("unregistered " + top + ".Svc"), std::string::npos) << publish.out();
  EXPECT_FALSE(IsBound(root, top + "/Svc.svc"));
}

TEST(NsctlPublish, JsonDocumentAndSigint) {
  nstest::NsServer server;
  const std::string top = UniqueName("PubJson");
  CORBA::Object_var object = LiveObject();
  Nsctl publish(
      {"--json", "publish", top + ".Svc", Ior(object)},
      {{"NSCLIENT_SERVER", "iiop://127.0.0.1:" + std::to_string(server.port()) + "/NameService"}});
  ASSERT_TRUE(publish.WaitForStdout("}", seconds(30))) << publish.err();
  const Json doc = Json::parse(publish.out());
  EXPECT_EQ(doc["state"], "published");
  EXPECT_EQ(doc["path"], top + ".Svc");
  EXPECT_EQ(doc["pid"], publish.pid());
  CosNaming::NamingContext_var root = BoundedRoot(server);
  EXPECT_TRUE(IsBound(root, top + "/Svc/" + std::to_string(publish.pid()) + "/emptynodeid"));

  publish.Signal(SIGINT);
  EXPECT_EQ(publish.Wait(seconds(30)), 0) << publish.err();
  EXPECT_FALSE(IsBound(root, top + "/Svc"));
  EXPECT_EQ(Json::parse(publish.out()), doc);  // one document, nothing after it
}

TEST(NsctlPublish, UnreachableServerFailsAtOnce) {
  const Result r = RunNsctl({"--server", "127.0.0.1:" + std::to_string(nstest::FreeLoopbackPort()),
                             "publish", "A.B", "corbaloc:iiop:1.2@127.0.0.1:1/x"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(HasErrorLine(r.err, NS_ERR_NO_FACTORY)) << r.err;
}

}  // namespace
}  // namespace nsctltest
