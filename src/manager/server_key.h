// The grammar of server keys: an optional proxy part, then a reference
// ("IOR:..."), an IIOP address ("iiop:..."), or a server or cluster name
// ("zez:host:port", "host:port", "host", "@cluster").
#ifndef NSCLIENT_MANAGER_SERVER_KEY_H
#define NSCLIENT_MANAGER_SERVER_KEY_H

#include <cstdint>

#include "swstring.h"

// Kinds of connection target.
enum : uint32_t { NSKEY_DEFAULT = 0, NSKEY_IIOP = 1, NSKEY_IOR = 2, NSKEY_SERVER = 3 };

// Splits `key` into its proxy part, its kind and its target. False for an
// empty key. "scheme:port" with a plain port number is a host and port.
bool ParseServerKey(const SWCharString& key, SWCharStringCI& proxyPart, uint32_t& keyType,
                    SWCharStringCI& target);

#endif
