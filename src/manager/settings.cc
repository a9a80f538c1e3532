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
  if (raw == nullptr) return fallback;
  const std::string text(raw);
  uint64_t value = 0;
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
  if (raw == nullptr || *raw == '\0' || std::string(raw) == "0") return false;
  if (std::string(raw) == "1") return true;
  STRACE(0, NSCLIENT_SRC, "ClientSettings::FromEnvironment(): %1",
         std::string(name) + "=" + raw + " is neither 0 nor 1; using 0");
  return false;
}

constexpr uint32_t kOneDayMs = 24u * 60u * 60u * 1000u;

}  // namespace

ClientSettings ClientSettings::FromEnvironment() {
  ClientSettings s;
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
