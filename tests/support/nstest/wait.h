// WaitFor: the one way a test waits for something another thread or
// process does, by polling a condition until it holds or a deadline passes.
#ifndef NSTEST_WAIT_H
#define NSTEST_WAIT_H

#include <chrono>
#include <functional>

namespace nstest {

// Calls `condition` until it returns true (result true) or `timeout` has
// passed since the call (result false; the condition was checked once
// more at or after the deadline). Sleeps `interval` between checks.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
             std::chrono::milliseconds interval = std::chrono::milliseconds(10));

}  // namespace nstest

#endif
