// The grammar of server keys: an optional proxy part, then a reference
// ("IOR:..."), an IIOP address ("iiop:..."), or a server or cluster name
// ("zez:host:port", "host:port", "host", "@cluster").
#ifndef NSCLIENT_MANAGER_SERVER_KEY_H
#define NSCLIENT_MANAGER_SERVER_KEY_H

#include <cstdint>

#include "swstring.h"

// Kinds of connection target.
enum : uint32_t { NSKEY_DEFAULT = 0, NSKEY_IIOP = 1, NSKEY_IOR = 2, NSKEY_SERVER = 3 };

// Splits `key` into its proxy part (before the first "|", empty when there
// is none) and what follows, and tells what that names:
//   "ior:..." (any case)           NSKEY_IOR, target the whole rest
//   "iiop:..." (any case)          NSKEY_IIOP, target the whole rest
//   "zez:host[:port]"              NSKEY_SERVER, target "host[:port]"
//   anything else ("host[:port]", "@cluster", "corbaloc:...")
//                                  NSKEY_SERVER, target the whole rest
// A scheme followed by a plain port number (1..65534, no leading zero) is
// a host and port after all: "iiop:2809" is NSKEY_SERVER "iiop:2809".
// False, with the outputs untouched, only for an empty key; the target may
// be empty ("zez:"). Pure text work (a trace line at most); any thread.
bool ParseServerKey(const SWCharString& key, SWCharStringCI& proxyPart, uint32_t& keyType,
                    SWCharStringCI& target);

#endif
