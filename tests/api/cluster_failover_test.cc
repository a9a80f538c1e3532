// A handle that reaches a cluster by its name and a member that stops
// answering (SIGSTOP): a call that runs into the frozen member times out
// with code 31 and a text that says so, the handle leaves that member,
// and the next call reaches a live one. A member that failed goes to the
// end of the order, so neither a new handle nor one without a background
// thread keeps trying the frozen member first; connecting gives each
// member a share of the call timeout, so a live member is reached within
// one call.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "api_support.h"
#include "nstest/load.h"

namespace {

using namespace apitest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kTimeoutMs = 1500;
constexpr int kShortTimeoutMs = 500;

struct ClusterFailover : ::testing::Test {
  ScopedEnv env{{"NSCLIENT_CALL_TIMEOUT_MS", std::to_string(kTimeoutMs)}};
  std::vector<std::unique_ptr<nstest::NsServer>> members;

  void Start(const std::string& name, int count) {
    members = nstest::StartNsCluster(name, count);
    // A connection by member name puts the cluster into the cache.
    Handle learn(U16(FactoryKey(*members[0])));
    ASSERT_EQ(learn.initResult(), 1) << GetLastError(learn).text;
  }
  nstest::NsServer* Member(const std::string& name) {
    for (auto& m : members)
      if (FactoryKey(*m) == name) return m.get();
    return nullptr;
  }
};

// True when an error text says that a call timed out.
bool SaysTimedOut(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find("timeout") != std::string::npos || text.find("timed out") != std::string::npos;
}

// Registers `name` at the root, up to `attempts` calls, until one
// succeeds; the number of calls made, or 0 when none succeeded.
int RegisterWithin(NSHandle handle, const std::string& name, int attempts) {
  for (int call = 1; call <= attempts; ++call) {
    NCKey key = Key(name);
    if (NS_Register(handle, &EmptyKey(), &key, LiveObject()) == 1) return call;
  }
  return 0;
}

// Each member in turn is frozen, so that whatever order a handle tries
// the members in, one round has the frozen member first.
TEST_F(ClusterFailover, AFrozenMemberDoesNotKeepANewHandleFromTheLiveOnes) {
  Start("c3", 3);
  int n = 0;
  for (auto& member : members) {
    nstest::NsServer* frozen = member.get();
    SCOPED_TRACE("frozen " + FactoryKey(*frozen));
    FreezeUntilStopped(*frozen);
    Handle handle(u"@c3");
    EXPECT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
    const std::string name = "Fresh" + std::to_string(n++);
    NCKey key = Key(name);
    EXPECT_EQ(NS_Register(handle, &EmptyKey(), &key, LiveObject()), 1) << GetLastError(handle).text;
    nstest::NsServer* reached = Member(ReachedServer(handle));
    frozen->Thaw();
    ASSERT_NE(reached, nullptr) << ReachedServer(handle);
    EXPECT_NE(reached, frozen);
    EXPECT_TRUE(RegisteredAt(*reached, name));
    // A thawed member answers the next probe: a few probes' time.
    ASSERT_TRUE(nstest::WaitFor([&] { return frozen->Answers(milliseconds(kTimeoutMs)); },
                                milliseconds(6 * kTimeoutMs)));
  }
}

// The same on a loaded machine, with the member that a new handle tries
// first frozen: the live members share what the frozen one left of the
// call, and the one that answers may finish connecting with the rest of
// the whole call, so the handle is connected and registers there.
TEST_F(ClusterFailover, AFrozenFirstMemberOnALoadedMachine) {
  Start("ld", 3);
  // A new handle tries the cached members in the cache's order, which is
  // the order of their names.
  nstest::NsServer* first = members[0].get();
  for (auto& m : members)
    if (FactoryKey(*m) < FactoryKey(*first)) first = m.get();
  FreezeUntilStopped(*first);
  // A short call timeout: the frozen member may take a third of it, no
  // more, and the live member must answer within the next third.
  env.Set("NSCLIENT_CALL_TIMEOUT_MS", std::to_string(kShortTimeoutMs));
  std::string reached;
  {
    nstest::CpuLoad load;
    Handle handle(u"@ld");
    EXPECT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
    NCKey key = Key("Loaded");
    EXPECT_EQ(NS_Register(handle, &EmptyKey(), &key, LiveObject()), 1) << GetLastError(handle).text;
    reached = ReachedServer(handle);
  }
  first->Thaw();
  nstest::NsServer* live = Member(reached);
  ASSERT_NE(live, nullptr) << reached;
  EXPECT_NE(live, first);
  EXPECT_TRUE(RegisteredAt(*live, "Loaded"));
}

// A handle without a background thread, connected to the member that then
// freezes: at most the first call runs into it; afterwards the handle
// works on the live members, and when the member it moved to dies too it
// goes on to the last live one rather than back to the frozen one.
TEST_F(ClusterFailover, AMemberThatFailedGoesToTheEndOfTheOrder) {
  Start("c3", 3);
  Handle handle(u"@c3");
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
  nstest::NsServer* frozen = Member(ReachedServer(handle));
  ASSERT_NE(frozen, nullptr) << ReachedServer(handle);
  FreezeUntilStopped(*frozen);

  const int calls = RegisterWithin(handle, "First", 3);
  EXPECT_GE(calls, 1) << "the handle stayed with the frozen member: " << GetLastError(handle).text;
  EXPECT_LE(calls, 2);
  nstest::NsServer* second = Member(ReachedServer(handle));
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, frozen);
  EXPECT_TRUE(RegisteredAt(*second, "First"));
  // Settled on the live member: every later call goes through at once.
  for (const char* name : {"Then1", "Then2", "Then3"}) {
    EXPECT_EQ(RegisterWithin(handle, name, 1), 1) << name << ": " << GetLastError(handle).text;
  }

  second->Kill();
  EXPECT_NE(RegisterWithin(handle, "Third", 2), 0) << GetLastError(handle).text;
  nstest::NsServer* third = Member(ReachedServer(handle));
  ASSERT_NE(third, nullptr);
  ASSERT_NE(third, frozen);
  ASSERT_NE(third, second);
  EXPECT_TRUE(RegisteredAt(*third, "Third"));
}

// Two members; the connected one freezes. The call that runs into it
// fails with code 31 and says that it timed out; the handle left the
// member, so the next registration lands on the other one, all within two
// call timeouts.
TEST_F(ClusterFailover, ATimedOutCallSaysSoAndTheNextOneReachesTheOtherMember) {
  Start("tw", 2);
  Handle handle(u"@tw");
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
  nstest::NsServer* frozen = Member(ReachedServer(handle));
  ASSERT_NE(frozen, nullptr) << ReachedServer(handle);
  FreezeUntilStopped(*frozen);

  const auto start = Clock::now();
  NCKey timedOut = Key("TimedOut");
  EXPECT_EQ(NS_Register(handle, &EmptyKey(), &timedOut, LiveObject()), 0);
  const LastError error = GetLastError(handle);
  EXPECT_EQ(error.code, NS_ERR_SYSTEM_EXCEPTION);
  EXPECT_TRUE(SaysTimedOut(error.text))
      << "the text does not say that the call timed out: " << error.text;

  NCKey next = Key("Next");
  EXPECT_EQ(NS_Register(handle, &EmptyKey(), &next, LiveObject()), 1) << GetLastError(handle).text;
  const long long took = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
  EXPECT_LE(took, 2 * kTimeoutMs + 1000);
  nstest::NsServer* other = Member(ReachedServer(handle));
  ASSERT_NE(other, nullptr) << ReachedServer(handle);
  ASSERT_NE(other, frozen);
  EXPECT_TRUE(RegisteredAt(*other, "Next"));
}

}  // namespace
