// Host names, ports and proxy parts of server keys.
#ifndef NSCLIENT_PLATFORM_SOCKET_H
#define NSCLIENT_PLATFORM_SOCKET_H

#include "swstring.h"

namespace CSISocket {
// Splits "host:port" (or "[v6addr]:port"); `port` is left as preset when
// the text has no port. False when the port is not a number in 1..65535.
bool splitNamePort(const SWCharString& text, SWCharString& host, int& port);
SWCharString appendPort(const SWCharString& host, int port);
// Canonical name of a host through getaddrinfo; false (and `out` = `host`)
// when it cannot be resolved.
bool getcanonicalname(const SWCharString& host, SWCharString& out);
// TCP port of a services-database entry; `fallback` when there is none.
int getportbyname(const char* service, int fallback);
// True when both texts name the same server: their hosts resolve to a
// common address and their ports (defaultPort when absent) are equal.
// `sameHost`, when given, tells whether the hosts alone match.
bool matchhosts(const SWCharString& a, const SWCharString& b, int defaultPort, bool* sameHost);
}  // namespace CSISocket

namespace SocksHelpers {
// Separates an optional proxy part from a key; see socket.cc for the syntax.
void SplitURI(const SWCharString& text, SWCharString& proxyPart, SWCharString& address);
SWCharString MakeURI(const SWCharString& proxyPart, const SWCharString& address);
// Quoting of one entry of a cluster cache member list.
SWCharString QuoteForRegistry(const SWCharString& name);
SWCharString UnquoteForRegistry(const SWCharString& text);
}  // namespace SocksHelpers

#endif
