// Environment variables and process facts.
#include "env.h"

#include <unistd.h>

#include <cstdlib>

SWCharString SEnv::GetEnv(const char* name) {
  if (name == nullptr) return SWCharString();
  const char* value = std::getenv(name);
  if (value == nullptr) return SWCharString();
  SWCharString out;
  if (!out.copyFrom(value)) {
    // Not UTF-8: take the bytes as Latin-1 rather than losing the value.
    std::u16string latin;
    for (const char* c = value; *c; ++c) latin += static_cast<char16_t>(static_cast<unsigned char>(*c));
    out = latin;
  }
  return out;
}

SWCharString SEnv::NodeAuthId() {
  SWCharString id = GetEnv("QVNNODEAUTHID");
  return id.isEmpty() ? SWCharString(u"emptynodeid") : id;
}

unsigned long CSIProcess::GetCurrentProcessID() { return static_cast<unsigned long>(getpid()); }
