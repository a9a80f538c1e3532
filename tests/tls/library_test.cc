// The library over TLS, as alpha: registering, searching and renaming
// through a server's factory reached with corbaloc:ssliop:, a refused
// write (code 31, the connection kept, no second attempt), the restore
// after the server was killed and started again, and a cluster failover.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "../api/api_support.h"
#include "nstest/wait.h"
#include "tls_support.h"

namespace {

using namespace apitest;
using namespace tlstest;
using nstest::WaitFor;
using std::chrono::milliseconds;

constexpr int kIntervalMs = 200;
constexpr int kTimeoutMs = 2000;
// A restore needs the server back, one failed probe and a replay: a few
// check periods and call timeouts at most.
constexpr milliseconds kRestoreDeadline(10 * (kIntervalMs + kTimeoutMs));

struct OverTls : ::testing::Test {
  ScopedEnv env{{"NSCLIENT_CHECK_INTERVAL_MS", std::to_string(kIntervalMs)},
                {"NSCLIENT_VERIFY_INTERVAL_MS", std::to_string(kIntervalMs)},
                {"NSCLIENT_PROBE_INTERVAL_MS", std::to_string(kIntervalMs / 4)},
                {"NSCLIENT_CALL_TIMEOUT_MS", std::to_string(kTimeoutMs)}};
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(OverTls, RegisterSearchRenameAndARefusedWrite) {
  const std::string log = Pki().dir() + "/library-server.log";
  nstest::NsServer server(ServerOptions(log));
  Handle handle(U16(FactoryKey(server)));
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
  EXPECT_EQ(ReachedServer(handle), FactoryKey(server));

  NCKey context = Key("Apps.Alpha"), name = Key("Svc", "svc");
  ASSERT_EQ(NS_Register(handle, &context, &name, LiveObject()), 1) << GetLastError(handle).text;
  const SearchResult found = FindItems(handle, "Apps.Alpha", "%", "%");
  EXPECT_EQ(found.result, 1);
  std::string items;
  for (const std::string& item : found.items) items += item + "\n";
  EXPECT_NE(items.find("Svc."), std::string::npos) << items;
  NCKey renamed = Key("Moved", "svc");
  ASSERT_EQ(NS_Rename(handle, &context, &name, &renamed), 1) << GetLastError(handle).text;
  EXPECT_TRUE(RegisteredAt(server, "Apps.Alpha.Moved.svc") ||
              !CORBA::is_nil(CORBA::Object_var(
                  ResolveRaw(server, "Apps/Alpha/Moved.svc/" + Pid() + "/emptynodeid"))));

  NCKey beta = Key("Apps.Beta"), intruder = Key("Intruder");
  EXPECT_EQ(NS_Register(handle, &beta, &intruder, LiveObject()), 0);
  const LastError refused = GetLastError(handle);
  EXPECT_EQ(refused.code, 31u);
  EXPECT_NE(refused.text.find("NO_PERMISSION"), std::string::npos) << refused.text;
  EXPECT_NE(refused.text.find("refused the operation for this identity"), std::string::npos)
      << refused.text;
  // One request, refused once: no retry, no reconnection.
  EXPECT_EQ(Count(ReadText(log), "refused bind of Apps/Beta/Intruder"), 1u) << ReadText(log);
  EXPECT_EQ(ReachedServer(handle), FactoryKey(server));
  NCKey after = Key("After");
  EXPECT_EQ(NS_Register(handle, &context, &after, LiveObject()), 1) << GetLastError(handle).text;
}

TEST_F(OverTls, KilledServerIsRestoredByTheBackgroundThread) {
  nstest::NsServer server(ServerOptions());
  Handle handle(U16(FactoryKey(server)), true);
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
  NCKey context = Key("Apps.Alpha"), name = Key("Live");
  ASSERT_EQ(NS_Register(handle, &context, &name, LiveObject()), 1) << GetLastError(handle).text;
  server.Kill();  // SIGKILL: every binding is gone
  server.Start();
  EXPECT_TRUE(WaitFor([&] { return RegisteredAt(server, "Apps.Alpha.Live"); }, kRestoreDeadline));
}

// Members that serve TLS only (whose IIOP profiles carry port 0 and the
// real port in their SSL component) and members that also serve plain
// IIOP, to which the policy gives nothing.
TEST_F(OverTls, ClusterFailoverReplaysOnTheOtherMember) {
  for (bool plainBeside : {false, true}) {
    SCOPED_TRACE(plainBeside ? "plain IIOP beside" : "TLS only");
    const std::string cluster = plainBeside ? "tlsp" : "tlso";
    nstest::NsServer::Options options = ServerOptions();
    options.plainBeside = plainBeside;
    auto members = nstest::StartNsCluster(cluster, 2, options);
    {
      Handle learn(U16(FactoryKey(*members[0])));
      ASSERT_EQ(learn.initResult(), 1) << GetLastError(learn).text;
    }
    Handle handle(U16("@" + cluster), true);
    ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
    NCKey context = Key("Apps.Alpha"), name = Key("Failover");
    ASSERT_EQ(NS_Register(handle, &context, &name, LiveObject()), 1) << GetLastError(handle).text;
    const std::string first = ReachedServer(handle);
    nstest::NsServer* reached =
        FactoryKey(*members[0]) == first ? members[0].get() : members[1].get();
    nstest::NsServer* other = reached == members[0].get() ? members[1].get() : members[0].get();
    ASSERT_TRUE(RegisteredAt(*reached, "Apps.Alpha.Failover"));
    reached->Kill();
    EXPECT_TRUE(
        WaitFor([&] { return RegisteredAt(*other, "Apps.Alpha.Failover"); }, kRestoreDeadline));
    EXPECT_EQ(ReachedServer(handle), FactoryKey(*other));
  }
}

}  // namespace
