// Reading the handle settings from the environment.
#include "settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "decimal.h"
#include "manager.h"
#include "trace.h"

namespace {

// The value of `name` when it is a plain decimal number within
// [minimum, maximum]; `fallback` otherwise (traced when the variable is set).
uint32_t ReadMilliseconds(const char* name, uint32_t fallback, uint32_t minimum, uint32_t maximum) {
  const char* raw = std::getenv(name);
  // An unset variable falls back silently; only a set but unusable one is traced.
  if (raw == nullptr) return fallback;
  const std::string text(raw);
  uint64_t value = 0;
  // The range check runs on the 64-bit value, so "5000000000" is rejected rather than truncated by
  // the cast. NSCLIENT_CHECK_INTERVAL_MS=5 is below the minimum 10, so the fallback 60000 is kept.
  if (ParseDecimal(text, value) && value >= minimum && value <= maximum)
    return static_cast<uint32_t>(value);
  STRACE(0, NSCLIENT_SRC, "ClientSettings::FromEnvironment(): %1",
         std::string(name) + "=" + text + " is not a number of milliseconds from " +
             std::to_string(minimum) + " to " + std::to_string(maximum) + "; using " +
             std::to_string(fallback));
  return fallback;
}

// True for "1", false when unset, "0" or empty; anything else is traced
// and taken as false.
bool ReadSwitch(const char* name) {
  const char* raw = std::getenv(name);
  // An empty value counts as off, like "0".
  if (raw == nullptr || *raw == '\0' || std::string(raw) == "0") return false;
  if (std::string(raw) == "1") return true;
  STRACE(0, NSCLIENT_SRC, "ClientSettings::FromEnvironment(): %1",
         std::string(name) + "=" + raw + " is neither 0 nor 1; using 0");
  return false;
}

// 86,400,000 ms fits in uint32_t, whose largest value is about 4.29e9.
constexpr uint32_t kOneDayMs = 24u * 60u * 60u * 1000u;

}  // namespace

ClientSettings ClientSettings::FromEnvironment() {
  ClientSettings s;
  // Each fallback is the struct's own default. The check and verify intervals need at least 10 ms;
  // the probe interval and call timeout accept 0.
  s.checkIntervalMs =
      ReadMilliseconds("NSCLIENT_CHECK_INTERVAL_MS", s.checkIntervalMs, 10, kOneDayMs);
  s.verifyIntervalMs =
      ReadMilliseconds("NSCLIENT_VERIFY_INTERVAL_MS", s.verifyIntervalMs, 10, kOneDayMs);
  s.probeIntervalMs =
      ReadMilliseconds("NSCLIENT_PROBE_INTERVAL_MS", s.probeIntervalMs, 0, kOneDayMs);
  s.callTimeoutMs = ReadMilliseconds("NSCLIENT_CALL_TIMEOUT_MS", s.callTimeoutMs, 0, kOneDayMs);
  s.tls = ReadSwitch("NSCLIENT_TLS");
  return s;
}

namespace {

// The options record as this library knows it. It is also the first
// version's: a smaller record is none, a larger one a newer caller's.
constexpr size_t kKnownSize = sizeof(NSOptions);

bool TakeMilliseconds(int32_t field, const char* name, uint32_t minimum, uint32_t maximum,
                      uint32_t& out, std::string& why) {
  // Leaves `out` as it is, which keeps the environment's or default value.
  if (field == NS_OPTION_UNSET) return true;
  // The sign is tested before the cast, so the message reports the caller's negative number as
  // given.
  if (field < 0 || static_cast<uint32_t>(field) < minimum ||
      static_cast<uint32_t>(field) > maximum) {
    why = std::string(name) + " is " + std::to_string(field) + "; it must be from " +
          std::to_string(minimum) + " to " + std::to_string(maximum);
    return false;
  }
  out = static_cast<uint32_t>(field);
  return true;
}

}  // namespace

bool ClientSettings::FromOptions(const NSOptions& options, ClientSettings& settings,
                                 std::string& why) {
  // A record shorter than this library's struct cannot hold every field read below, so it is
  // refused before any field is touched.
  if (options.size < kKnownSize) {
    why = "the options record's size " + std::to_string(options.size) +
          " is smaller than any version's (" + std::to_string(kKnownSize) + ")";
    return false;
  }
  if (options.size > kKnownSize) {
    // A newer caller: the fields this library does not know must be unset.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&options);
    // Reads the caller's bytes past this library's struct. A record 8 bytes larger passes only if
    // those 8 bytes are all zero.
    for (size_t i = kKnownSize; i < options.size; ++i) {
      if (bytes[i] != 0) {
        why = "the options record sets fields that this library does not know";
        return false;
      }
    }
  }
  // The environment is read first, so each field set in the options overrides its variable.
  ClientSettings s = FromEnvironment();
  // The || chain stops at the first bad field, so `why` names only that one and later fields are
  // not checked.
  if (!TakeMilliseconds(options.callTimeoutMs, "callTimeoutMs", 0, kOneDayMs, s.callTimeoutMs,
                        why) ||
      !TakeMilliseconds(options.checkIntervalMs, "checkIntervalMs", 10, kOneDayMs,
                        s.checkIntervalMs, why) ||
      !TakeMilliseconds(options.verifyIntervalMs, "verifyIntervalMs", 10, kOneDayMs,
                        s.verifyIntervalMs, why) ||
      !TakeMilliseconds(options.probeIntervalMs, "probeIntervalMs", 0, kOneDayMs, s.probeIntervalMs,
                        why))
    return false;
  if (options.traceLevel != NS_OPTION_UNSET) {
    if (options.traceLevel < 0) {
      why = "traceLevel is " + std::to_string(options.traceLevel) + "; it must be 0 or more";
      return false;
    }
    s.traceLevel = options.traceLevel;
  }
  if (options.backgroundThread != NS_OPTION_UNSET) {
    if (options.backgroundThread != 0 && options.backgroundThread != 1) {
      why =
          "backgroundThread is " + std::to_string(options.backgroundThread) + "; it must be 0 or 1";
      return false;
    }
    s.backgroundThread = options.backgroundThread == 1;
  }
  // The text is copied into the std::string, so the caller's buffer need not outlive the call.
  if (options.clusterCachePath != nullptr) {
    if (options.clusterCachePath[0] == '\0') {
      why = "clusterCachePath is empty; leave it null for the default";
      return false;
    }
    s.clusterCachePath = options.clusterCachePath;
  }
  // `settings` is written only here, on success; on any failure it keeps what the caller had.
  settings = s;
  return true;
}

NSOptions ClientSettings::UnsetOptions() {
  // Value-initialisation zeroes every field, leaving clusterCachePath null. Setting size to this
  // struct's size makes FromOptions accept the record.
  NSOptions options{};
  options.size = sizeof(NSOptions);
  options.callTimeoutMs = NS_OPTION_UNSET;
  options.checkIntervalMs = NS_OPTION_UNSET;
  options.verifyIntervalMs = NS_OPTION_UNSET;
  options.probeIntervalMs = NS_OPTION_UNSET;
  options.traceLevel = NS_OPTION_UNSET;
  options.backgroundThread = NS_OPTION_UNSET;
  return options;
}
