// Environment variables and process facts.
#include "env.h"

#include <unistd.h>

#include <cstdlib>

SWCharString SEnv::GetEnv(const char* name) {
  if (name == nullptr) return SWCharString();
  const char* value = std::getenv(name);
  if (value == nullptr) return SWCharString();
  // A value that is not UTF-8 is taken as Latin-1 rather than lost.
  return DecodeUtf8OrLatin1(value);
}

SWCharString SEnv::NodeAuthId() {
  SWCharString id = GetEnv("QVNNODEAUTHID");
  return id.isEmpty() ? SWCharString(u"emptynodeid") : id;
}

unsigned long CSIProcess::GetCurrentProcessID() { return static_cast<unsigned long>(getpid()); }
