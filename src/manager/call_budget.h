// CallBudget: the time one exported call may spend on the name server.
//
// An exported call opens a budget on its thread: a deadline one call
// timeout after it started. Waiting for the handle's lock and every remote
// call made for it (connecting, reconnecting, one naming operation) end by
// that deadline, so a frozen name server never holds the caller longer.
// Walks over many names (searches, bulk re-registration, the background
// object check) open a WalkScope: inside it each remote call gets the
// whole call timeout on its own, so a long walk on a healthy server is not
// cut short. Budgets are per thread and nest: an inner call keeps the
// outer one's deadline.
#ifndef NSCLIENT_MANAGER_CALL_BUDGET_H
#define NSCLIENT_MANAGER_CALL_BUDGET_H

#include <chrono>
#include <cstdint>

class CallBudget {
 public:
  using Clock = std::chrono::steady_clock;

  // Opens a budget of `timeoutMs` (0: no limit) unless the thread has one.
  explicit CallBudget(uint32_t timeoutMs);
  ~CallBudget();
  CallBudget(const CallBudget&) = delete;
  CallBudget& operator=(const CallBudget&) = delete;

  // True when the calling thread has a deadline.
  static bool Active();
  static Clock::time_point Deadline();
  // True when the calling thread's deadline has passed.
  static bool Expired();
  // Milliseconds that a remote call may take now: `timeoutMs` itself
  // outside a budget or inside a walk (0 stays "no limit"), otherwise what
  // is left of the budget, at least 1 and at most `timeoutMs` (the whole
  // `timeoutMs` while no more than a tenth of it, at most 100 ms, is used).
  static uint32_t RemoteTimeoutMs(uint32_t timeoutMs);
  // What is left of the budget, also inside a walk: at least 1 and at most
  // `timeoutMs` (0 stays "no limit"; `timeoutMs` itself outside a budget).
  static uint32_t RestMs(uint32_t timeoutMs);

 private:
  bool m_opened;
};

// A part of the current budget: for its scope the thread's deadline is at
// most `ms` away (0: unchanged). Connecting to a cluster gives each member
// such a share, so one member that does not answer cannot use up the call.
class BudgetShare {
 public:
  explicit BudgetShare(uint32_t ms);
  ~BudgetShare();
  BudgetShare(const BudgetShare&) = delete;
  BudgetShare& operator=(const BudgetShare&) = delete;

  // Ends the calling thread's innermost share early: the rest of its scope
  // runs on the budget it was cut from. A member that answered is alive
  // and may finish connecting with what is left of the whole call.
  static void Widen();

 private:
  bool m_wasActive;
  CallBudget::Clock::time_point m_deadline;
  BudgetShare* m_outer;
};

// Inside a walk every remote call gets the whole call timeout.
class WalkScope {
 public:
  WalkScope();
  ~WalkScope();
  WalkScope(const WalkScope&) = delete;
  WalkScope& operator=(const WalkScope&) = delete;
};

#endif
