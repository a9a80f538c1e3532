// Why a server key did not lead to a name server, in the operator's
// terms: a key form that is not recognised, an invalid port, a host that
// does not resolve, a refused or unanswered connection, a cluster the
// cluster cache does not hold. nsctl adds this to the library's own error.
#ifndef NSCTL_KEY_CHECK_H
#define NSCTL_KEY_CHECK_H

#include <omniORB4/CORBA.h>

#include <string>

namespace nsctl {

struct KeyDiagnosis {
  std::string cause;          // empty: nothing found wrong with the key itself
  bool worthWaiting = false;  // the server may come: refused, unanswered, not a name server yet
};

// Looks at `key` (non-empty) the way the library reads it and, for a key
// with a host and port, tries one TCP connection bounded by `timeoutMs`.
// An IOR key is parsed with `orb` (nothing is contacted).
KeyDiagnosis DiagnoseServerKey(CORBA::ORB_ptr orb, const std::string& key, long timeoutMs);

// The key forms the library accepts, for messages.
const char* AcceptedKeyForms();

}  // namespace nsctl

#endif
