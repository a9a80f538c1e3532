// Calls on a caller's own objects are bounded by the call timeout too: the
// context test of NS_Reregister and NS_CheckValidity, on an object whose
// server is frozen (SIGSTOP). The context test's failure still reaches
// the caller as an ORB exception, now a timeout; the handle keeps working.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "api_support.h"

namespace {

using namespace apitest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kTimeoutMs = 1500;

// A call that waits longer than this did not honour the call timeout: the
// timeout itself, and as much again for a loaded machine.
constexpr milliseconds kBound(2 * kTimeoutMs + 2000);

struct FrozenObject : ::testing::Test {
  ScopedEnv env{{"NSCLIENT_CALL_TIMEOUT_MS", std::to_string(kTimeoutMs)}};
  nstest::NsServer server;
  nstest::NsServer objectServer;

  // The frozen server's root as a caller holds it: a reference from its
  // address, whose type only the server can tell.
  CORBA::Object_ptr FrozenRoot() {
    return nstest::TestOrb()->string_to_object(objectServer.RootCorbaloc().c_str());
  }
};

TEST_F(FrozenObject, ReregisterFailsWithinTheCallTimeout) {
  Handle handle(IorKey(server));
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
  FreezeUntilStopped(objectServer);
  NCKey name = Key("Frozen");
  auto call = std::async(std::launch::async, [&]() -> std::string {
    try {
      const int result = NS_Reregister(handle, &EmptyKey(), &name, FrozenRoot());
      return "returned " + std::to_string(result);
    } catch (const CORBA::SystemException& ex) {
      return ex._name();
    }
  });
  const bool returned = call.wait_for(kBound) == std::future_status::ready;
  objectServer.Thaw();  // lets a call that still waits end
  const std::string outcome = call.get();
  ASSERT_TRUE(returned) << "NS_Reregister waited for the frozen object beyond " << kBound.count()
                        << " ms";
  // omniORB reports a call that ran out of time as TIMEOUT, or as TRANSIENT
  // when the connection itself was not ready in time.
  EXPECT_TRUE(outcome == "TIMEOUT" || outcome == "TRANSIENT") << outcome;
  NCKey after = Key("After");
  EXPECT_EQ(NS_Register(handle, &EmptyKey(), &after, LiveObject()), 1) << GetLastError(handle).text;
}

TEST_F(FrozenObject, CheckValidityAnswersFalseWithinTheCallTimeout) {
  Handle handle(IorKey(server));
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
  FreezeUntilStopped(objectServer);
  auto call =
      std::async(std::launch::async, [&] { return NS_CheckValidity(handle, FrozenRoot()); });
  const bool returned = call.wait_for(kBound) == std::future_status::ready;
  objectServer.Thaw();
  const bool valid = call.get();
  ASSERT_TRUE(returned) << "NS_CheckValidity waited for the frozen object beyond " << kBound.count()
                        << " ms";
  EXPECT_FALSE(valid);
  // The caller's own reference kept its settings: once the server runs
  // again it answers through it.
  CORBA::Object_var mine = FrozenRoot();
  EXPECT_TRUE(NS_CheckValidity(handle, CORBA::Object::_duplicate(mine)));
}

}  // namespace
