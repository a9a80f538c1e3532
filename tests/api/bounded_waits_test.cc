// Waits that must not hold a handle's calls: a cluster cache whose lock
// file another holder keeps locked (the cache write is skipped once the
// wait for the lock ran out), and the background thread's check of a
// caller's object whose server is frozen (the object is probed without
// the handle's lock, so the other calls of the handle go on meanwhile).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <future>
#include <string>

#include "api_support.h"

namespace {

using namespace apitest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Holds an exclusive flock on a file through an open file description of
// its own, as another process would.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) {
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd >= 0 && flock(m_fd, LOCK_EX) != 0) Release();
  }
  ~HeldLock() { Release(); }
  bool held() const { return m_fd >= 0; }
  void Release() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd = -1;
};

TEST(BoundedWaits, AHeldClusterCacheLockDoesNotHoldTheCalls) {
  constexpr int kTimeoutMs = 1500;
  ScopedEnv env{{"NSCLIENT_CALL_TIMEOUT_MS", std::to_string(kTimeoutMs)}};
  auto members = nstest::StartNsCluster("cl", 2);
  {
    Handle learn(U16(FactoryKey(*members[0])));
    ASSERT_EQ(learn.initResult(), 1) << GetLastError(learn).text;
  }
  HeldLock lock(ClusterCachePath() + ".lock");
  ASSERT_TRUE(lock.held());

  // Each of these calls verifies a member and records the cluster's
  // members, which writes the cache.
  struct Outcome {
    int init = -1, reg = -1, reconnect = -1;
  };
  auto calls = std::async(std::launch::async, [&] {
    Outcome o;
    NSHandle handle = nullptr;
    o.init = NS_InitNameService(OrbRef(), &handle, U16(FactoryKey(*members[0])).c_str(), false);
    NCKey name = Key("WhileLocked");
    o.reg = NS_Register(handle, &EmptyKey(), &name, LiveObject());
    o.reconnect = NS_Reconnect(handle, U16(FactoryKey(*members[1])).c_str());
    NS_TermNameService(&handle);
    return o;
  });
  const auto deadline = milliseconds(3 * 2 * kTimeoutMs + 3000);
  const bool returned = calls.wait_for(deadline) == std::future_status::ready;
  EXPECT_TRUE(returned) << "the calls waited for the cache lock beyond " << deadline.count()
                        << " ms";
  lock.Release();  // lets calls that still wait end
  const Outcome o = calls.get();
  if (!returned) return;
  EXPECT_EQ(o.init, 1);
  EXPECT_EQ(o.reg, 1);
  EXPECT_EQ(o.reconnect, 1);
  EXPECT_TRUE(RegisteredAt(*members[0], "WhileLocked"));
}

// The background thread checks every registration, the registered object
// included. One registered object belongs to a frozen server: calls on the
// handle made meanwhile do not wait for that check.
TEST(BoundedWaits, AFrozenCallersObjectDoesNotStallOtherCalls) {
  constexpr int kIntervalMs = 200;
  constexpr int kTimeoutMs = 2000;
  ScopedEnv env{{"NSCLIENT_CHECK_INTERVAL_MS", std::to_string(kIntervalMs)},
                {"NSCLIENT_CALL_TIMEOUT_MS", std::to_string(kTimeoutMs)}};
  env.Unset("QVNNODEAUTHID");
  nstest::NsServer server;
  nstest::NsServer objectServer;
  Handle handle(IorKey(server), true);
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
  NCKey frozenName = Key("FrozenObject");
  ASSERT_EQ(
      NS_Register(handle, &EmptyKey(), &frozenName,
                  nstest::TestOrb()->string_to_object(objectServer.FactoryCorbaloc().c_str())),
      1);
  FreezeUntilStopped(objectServer);

  // Calls one after another for as long as two checks take.
  const auto end = Clock::now() + milliseconds(2 * (kIntervalMs + kTimeoutMs) + 1000);
  long long longest = 0;
  int calls = 0, failed = 0;
  std::string lastError;
  NCKey probe = Key("Probe");
  while (Clock::now() < end) {
    const auto start = Clock::now();
    if (NS_Reregister(handle, &EmptyKey(), &probe, LiveObject()) != 1) {
      ++failed;
      lastError = GetLastError(handle).text;
    }
    longest = std::max<long long>(
        longest, std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
    ++calls;
  }
  EXPECT_EQ(failed, 0) << lastError;
  EXPECT_LT(longest, kTimeoutMs / 2)
      << "a call waited for the check of the frozen object (" << calls << " calls)";
  objectServer.Thaw();
}

}  // namespace
