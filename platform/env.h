// Environment and process facts.
#ifndef NSCLIENT_PLATFORM_ENV_H
#define NSCLIENT_PLATFORM_ENV_H

#include "swstring.h"

namespace SEnv {
// Value of an environment variable as UTF-16 (from UTF-8; bytes that are
// not UTF-8 are taken as Latin-1); empty when unset.
SWCharString GetEnv(const char* name);
// The node authentication id that every object binding carries as its last
// name: $QVNNODEAUTHID, or "emptynodeid" when that is unset or empty. Read
// at every call, so that a change shows at the next registration.
SWCharString NodeAuthId();
}  // namespace SEnv

namespace CSIProcess {
unsigned long GetCurrentProcessID();
}  // namespace CSIProcess

#endif
