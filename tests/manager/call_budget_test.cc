// The arithmetic of a call's time budget: what a remote call may take at
// each point of a call, inside walks and inside a member's share.
#include "call_budget.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(CallBudget, OutsideABudgetEveryCallGetsTheWholeTimeout) {
  EXPECT_FALSE(CallBudget::Active());
  EXPECT_EQ(CallBudget::RemoteTimeoutMs(5000), 5000u);
  EXPECT_EQ(CallBudget::RemoteTimeoutMs(0), 0u);
  EXPECT_FALSE(CallBudget::Expired());
}

TEST(CallBudget, CallsGetWhatIsLeftAndBudgetsNest) {
  CallBudget outer(1000);
  ASSERT_TRUE(CallBudget::Active());
  // Early in the budget the whole timeout is given, so that the same value
  // repeats.
  EXPECT_EQ(CallBudget::RemoteTimeoutMs(1000), 1000u);
  {
    CallBudget inner(60000);  // keeps the outer deadline
    EXPECT_LE(CallBudget::RemoteTimeoutMs(60000), 1000u);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const uint32_t left = CallBudget::RemoteTimeoutMs(1000);
  EXPECT_GE(left, 1u);
  EXPECT_LE(left, 700u);
  {
    WalkScope walk;  // each call of a walk gets the whole timeout
    EXPECT_EQ(CallBudget::RemoteTimeoutMs(1000), 1000u);
  }
}

TEST(CallBudget, AnExpiredBudgetStillGivesOneMillisecond) {
  CallBudget budget(20);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_TRUE(CallBudget::Expired());
  EXPECT_EQ(CallBudget::RemoteTimeoutMs(20), 1u);
}

TEST(CallBudget, AShareLowersTheDeadlineForItsScopeOnly) {
  CallBudget budget(10000);
  const auto deadline = CallBudget::Deadline();
  {
    BudgetShare share(200);
    EXPECT_LE(CallBudget::RemoteTimeoutMs(10000), 200u);
    EXPECT_LT(CallBudget::Deadline(), deadline);
  }
  EXPECT_EQ(CallBudget::Deadline(), deadline);
  {
    BudgetShare wider(60000);  // never beyond the call's own deadline
    EXPECT_EQ(CallBudget::Deadline(), deadline);
  }
}

TEST(CallBudget, WideningEndsTheShareAndTheRestIsLeftInsideAWalkToo) {
  CallBudget budget(10000);
  const auto deadline = CallBudget::Deadline();
  {
    BudgetShare share(200);
    BudgetShare::Widen();
    EXPECT_EQ(CallBudget::Deadline(), deadline);
    WalkScope walk;
    EXPECT_EQ(CallBudget::RemoteTimeoutMs(10000), 10000u);
    EXPECT_GT(CallBudget::RestMs(10000), 200u);
    EXPECT_LE(CallBudget::RestMs(10000), 10000u);
  }
  EXPECT_EQ(CallBudget::Deadline(), deadline);
  EXPECT_EQ(CallBudget::RestMs(0), 0u);
}

TEST(CallBudget, AShareWithoutABudgetOpensOneForItsScope) {
  {
    BudgetShare share(100);
    EXPECT_TRUE(CallBudget::Active());
  }
  EXPECT_FALSE(CallBudget::Active());
}

}  // namespace
