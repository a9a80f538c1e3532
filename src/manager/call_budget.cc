// The per-thread deadline of an exported call.
#include "call_budget.h"

#include <algorithm>

namespace {

// walkDepth counts the nested WalkScopes; deadline means something only while active is true.
struct ThreadBudget {
  bool active = false;
  CallBudget::Clock::time_point deadline;
  int walkDepth = 0;
};

thread_local ThreadBudget t_budget;
// Points to the innermost live BudgetShare; each share keeps the one it was created inside, which
// forms a stack.
thread_local BudgetShare* t_share = nullptr;

}  // namespace

CallBudget::CallBudget(uint32_t timeoutMs) : m_opened(false) {
  // Only the outermost budget on a thread opens; m_opened marks the owner, so a nested
  // CallBudget's destructor leaves the outer deadline alone.
  if (t_budget.active || timeoutMs == 0) return;
  t_budget.active = true;
  t_budget.deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  m_opened = true;
}

CallBudget::~CallBudget() {
  if (m_opened) t_budget.active = false;
}

bool CallBudget::Active() { return t_budget.active; }

CallBudget::Clock::time_point CallBudget::Deadline() { return t_budget.deadline; }

bool CallBudget::Expired() { return t_budget.active && Clock::now() >= t_budget.deadline; }

uint32_t CallBudget::RemoteTimeoutMs(uint32_t timeoutMs) {
  if (timeoutMs == 0 || !t_budget.active || t_budget.walkDepth > 0) return timeoutMs;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(t_budget.deadline - Clock::now())
          .count();
  // Early in the budget a call gets the whole timeout (at most 100 ms more
  // than is left), so that the usual value repeats and need not be set
  // again on a reference.
  const long long slack = std::min<long long>(timeoutMs / 10, 100);
  // With a timeoutMs of 5000 the slack is 100: 4950 ms left gives 5000, 3000 ms left gives 3000,
  // and a deadline already passed gives 1.
  if (left >= static_cast<long long>(timeoutMs) - slack) return timeoutMs;
  return static_cast<uint32_t>(std::clamp<long long>(left, 1, timeoutMs));
}

uint32_t CallBudget::RestMs(uint32_t timeoutMs) {
  if (timeoutMs == 0 || !t_budget.active) return timeoutMs;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(t_budget.deadline - Clock::now())
          .count();
  return static_cast<uint32_t>(std::clamp<long long>(left, 1, timeoutMs));
}

BudgetShare::BudgetShare(uint32_t ms)
    : m_wasActive(t_budget.active), m_deadline(t_budget.deadline), m_outer(t_share) {
  t_share = this;
  if (ms == 0) return;
  const auto shareEnd = CallBudget::Clock::now() + std::chrono::milliseconds(ms);
  // A share only brings an existing deadline closer; with no budget it creates one, and an ms of 0
  // still pushes the share so that Widen and the destructor have it.
  if (!t_budget.active || shareEnd < t_budget.deadline) t_budget.deadline = shareEnd;
  t_budget.active = true;
}

BudgetShare::~BudgetShare() {
  t_budget.active = m_wasActive;
  t_budget.deadline = m_deadline;
  t_share = m_outer;
}

void BudgetShare::Widen() {
  if (t_share == nullptr) return;
  // The share stays on the stack, and its destructor later restores the same saved state.
  t_budget.active = t_share->m_wasActive;
  t_budget.deadline = t_share->m_deadline;
}

WalkScope::WalkScope() { ++t_budget.walkDepth; }

WalkScope::~WalkScope() { --t_budget.walkDepth; }
