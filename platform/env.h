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
// anew at every call; a handle reads it once, when it is initialised.
SWCharString NodeAuthId();
}  // namespace SEnv

namespace CSIProcess {
// The calling process's id without a system call: read once, and read
// again in the child of every fork() (pthread_atfork). A child made by a
// raw clone() system call, which runs no fork handlers, would see its
// parent's id.
unsigned long GetCurrentProcessID();
}  // namespace CSIProcess

#endif
