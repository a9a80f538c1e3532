// Environment variables and process facts: text of any encoding, and the
// node authentication id that object bindings carry.
#include "env.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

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
