// nsctl over TLS: the CA, certificate and key from the command line or
// the environment, installed in omniORB's SSL transport before the ORB
// starts, and the library told to reach factories over TLS.
#ifndef NSCTL_TLS_H
#define NSCTL_TLS_H

#include "cli.h"

namespace nsctl {

// Fills the TLS fields of `inv` that the command line left empty from
// NSCLIENT_TLS_CA, NSCLIENT_TLS_CERT and NSCLIENT_TLS_KEY; TLS is on with
// --tls, NSCLIENT_TLS=1 or any of the files. When it is on, installs the
// files (the key's pass phrase from NSCLIENT_TLS_KEY_PASSWORD) and sets
// NSCLIENT_TLS=1 for the library. Throws UsageError for a missing CA or
// an unreadable file. Call before InitOrb.
void SetUpTls(Invocation& inv);

}  // namespace nsctl

#endif
