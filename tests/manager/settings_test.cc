// The handle settings read from the environment.
#include "settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

// Operators' settings: a number in range is taken, anything else keeps the
// default.
TEST(Settings, ReadFromTheEnvironmentWithDefaults) {
  struct Case {
    const char* value;  // nullptr: unset
    uint32_t expected;
  };
  const Case cases[] = {{nullptr, 10000},      {"2500", 2500},  {"0", 0},
                        {"-5", 10000},         {"12ms", 10000}, {"", 10000},
                        {"99999999999", 10000}};
  for (const Case& c : cases) {
    if (c.value == nullptr)
      unsetenv("NSCLIENT_CALL_TIMEOUT_MS");
    else
      setenv("NSCLIENT_CALL_TIMEOUT_MS", c.value, 1);
    EXPECT_EQ(ClientSettings::FromEnvironment().callTimeoutMs, c.expected)
        << (c.value ? c.value : "unset");
  }
  unsetenv("NSCLIENT_CALL_TIMEOUT_MS");
  setenv("NSCLIENT_CHECK_INTERVAL_MS", "5", 1);  // below the least interval
  EXPECT_EQ(ClientSettings::FromEnvironment().checkIntervalMs, 60000u);
  setenv("NSCLIENT_CHECK_INTERVAL_MS", "750", 1);
  setenv("NSCLIENT_VERIFY_INTERVAL_MS", "1500", 1);
  EXPECT_EQ(ClientSettings::FromEnvironment().checkIntervalMs, 750u);
  EXPECT_EQ(ClientSettings::FromEnvironment().verifyIntervalMs, 1500u);
  unsetenv("NSCLIENT_CHECK_INTERVAL_MS");
  unsetenv("NSCLIENT_VERIFY_INTERVAL_MS");
}

// NSCLIENT_TLS is a switch: "1" on, anything else off.
TEST(Settings, TlsIsOnOnlyForOne) {
  const std::pair<const char*, bool> cases[] = {{nullptr, false}, {"1", true},    {"0", false},
                                                {"", false},      {"yes", false}, {"11", false}};
  for (const auto& [value, expected] : cases) {
    if (value == nullptr)
      unsetenv("NSCLIENT_TLS");
    else
      setenv("NSCLIENT_TLS", value, 1);
    EXPECT_EQ(ClientSettings::FromEnvironment().tls, expected) << (value ? value : "unset");
  }
  unsetenv("NSCLIENT_TLS");
}

}  // namespace
