// Environment variables and process facts: text of any encoding, and the
// node authentication id that object bindings carry.
#include "env.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include "nstest/wait.h"

namespace {

TEST(SEnv, GetEnv) {
  setenv("NSCLIENT_TEST_VAR", "caf\xc3\xa9", 1);
  EXPECT_EQ(SEnv::GetEnv("NSCLIENT_TEST_VAR").str(), u"caf\u00e9");
  setenv("NSCLIENT_TEST_VAR", "caf\xe9", 1);  // Latin-1, not UTF-8
  EXPECT_EQ(SEnv::GetEnv("NSCLIENT_TEST_VAR").str(), u"caf\u00e9");
  unsetenv("NSCLIENT_TEST_VAR");
  EXPECT_TRUE(SEnv::GetEnv("NSCLIENT_TEST_VAR").isEmpty());
  EXPECT_TRUE(SEnv::GetEnv(nullptr).isEmpty());
  EXPECT_EQ(CSIProcess::GetCurrentProcessID(), static_cast<unsigned long>(getpid()));
}

// The process id is kept once read; in the child of a fork (and of a fork
// in that child) it is the child's own.
TEST(CSIProcess, ProcessIdIsTheChildsAfterFork) {
  ASSERT_EQ(CSIProcess::GetCurrentProcessID(), static_cast<unsigned long>(getpid()));
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Exit codes: 0 right, 1 the parent's id, 2 the grandchild went wrong.
    if (CSIProcess::GetCurrentProcessID() != static_cast<unsigned long>(getpid())) _exit(1);
    const pid_t grandchild = fork();
    if (grandchild == 0)
      _exit(CSIProcess::GetCurrentProcessID() == static_cast<unsigned long>(getpid()) ? 0 : 1);
    int status = 0;
    if (grandchild == -1 || waitpid(grandchild, &status, 0) != grandchild || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      _exit(2);
    _exit(CSIProcess::GetCurrentProcessID() == static_cast<unsigned long>(getpid()) ? 0 : 1);
  }
  int status = 0;
  // The child only compares numbers and forks once: it ends at once.
  if (!nstest::WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; },
                       std::chrono::seconds(30))) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the child did not end";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(CSIProcess::GetCurrentProcessID(), static_cast<unsigned long>(getpid()));
}

TEST(SEnv, NodeAuthIdFallsBackToEmptyNodeId) {
  struct Case {
    const char* value;  // nullptr: unset
    std::u16string expected;
  } cases[] = {
      {nullptr, u"emptynodeid"},
      {"", u"emptynodeid"},
      {"node-7", u"node-7"},
      {"n\xc3\xb6"
       "de",
       u"n\u00f6de"},
  };
  for (const Case& c : cases) {
    if (c.value == nullptr)
      unsetenv("QVNNODEAUTHID");
    else
      setenv("QVNNODEAUTHID", c.value, 1);
    EXPECT_EQ(SEnv::NodeAuthId().str(), c.expected) << (c.value ? c.value : "(unset)");
  }
  unsetenv("QVNNODEAUTHID");
}

}  // namespace
