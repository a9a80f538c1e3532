// Polling a condition with a deadline.
#include "nstest/wait.h"

#include <thread>

namespace nstest {

// The condition runs before any sleep, so one already true returns at once; with a zero timeout it
// is checked exactly once.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
             std::chrono::milliseconds interval) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace nstest
