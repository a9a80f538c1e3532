// The handle settings read from the environment.
#include "settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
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

namespace {

// A field set in the options wins over the environment, the environment
// over the default; values out of range and records of an unknown size
// are refused, never silently replaced.
TEST(Settings, OptionsOverTheEnvironmentOverTheDefault) {
  struct Case {
    const char* name;
    const char* environment;  // NSCLIENT_CALL_TIMEOUT_MS; nullptr: unset
    int32_t field;            // callTimeoutMs
    bool accepted;
    uint32_t expected;
  };
  const Case cases[] = {
      {"default", nullptr, NS_OPTION_UNSET, true, 10000},
      {"environment", "2500", NS_OPTION_UNSET, true, 2500},
      {"malformed environment", "soon", NS_OPTION_UNSET, true, 10000},
      {"field over environment", "2500", 700, true, 700},
      {"field over default", nullptr, 0, true, 0},
      {"field out of range", "2500", 86400001, false, 0},
      {"negative field", nullptr, -2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.environment == nullptr)
      unsetenv("NSCLIENT_CALL_TIMEOUT_MS");
    else
      setenv("NSCLIENT_CALL_TIMEOUT_MS", c.environment, 1);
    NSOptions options = ClientSettings::UnsetOptions();
    options.callTimeoutMs = c.field;
    ClientSettings settings;
    std::string why;
    EXPECT_EQ(ClientSettings::FromOptions(options, settings, why), c.accepted) << why;
    if (c.accepted) {
      EXPECT_EQ(settings.callTimeoutMs, c.expected);
    } else {
      EXPECT_NE(why.find("callTimeoutMs"), std::string::npos) << why;
    }
  }
  unsetenv("NSCLIENT_CALL_TIMEOUT_MS");
}

TEST(Settings, OptionsRecordsOfOtherVersions) {
  // A larger record from a newer caller: accepted while the fields this
  // library does not know are zero.
  struct Newer {
    NSOptions known;
    int32_t later;
  } newer;
  std::memset(static_cast<void*>(&newer), 0, sizeof newer);  // the padding too: it is read
  newer.known = ClientSettings::UnsetOptions();
  newer.known.size = sizeof newer;
  newer.known.probeIntervalMs = 250;
  ClientSettings settings;
  std::string why;
  ASSERT_TRUE(ClientSettings::FromOptions(newer.known, settings, why)) << why;
  EXPECT_EQ(settings.probeIntervalMs, 250u);
  newer.later = 1;
  EXPECT_FALSE(ClientSettings::FromOptions(newer.known, settings, why));
  NSOptions shorter = ClientSettings::UnsetOptions();
  shorter.size = 8;
  EXPECT_FALSE(ClientSettings::FromOptions(shorter, settings, why));
  NSOptions options = ClientSettings::UnsetOptions();
  options.backgroundThread = 2;
  EXPECT_FALSE(ClientSettings::FromOptions(options, settings, why));
  options.backgroundThread = 0;
  options.clusterCachePath = "/tmp/x";
  ASSERT_TRUE(ClientSettings::FromOptions(options, settings, why)) << why;
  EXPECT_FALSE(settings.backgroundThread);
  EXPECT_EQ(settings.clusterCachePath, "/tmp/x");
}

}  // namespace
