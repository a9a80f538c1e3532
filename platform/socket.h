// Host names, ports and proxy parts of server keys.
//
// Proxy-part syntax: "<proxy part>|<address>", e.g.
// "socks5://proxyhost:1080|host:2809" has the proxy part
// "socks5://proxyhost:1080" and the address "host:2809"; text without "|"
// has no proxy part. The ORB (omniORB 4.2) cannot use a proxy: see
// TEVSSimpleFactoryMgr::ResolveSocket.
#ifndef NSCLIENT_PLATFORM_SOCKET_H
#define NSCLIENT_PLATFORM_SOCKET_H

#include <string>
#include <vector>

#include "swstring.h"

namespace CSISocket {
// Splits "host:port" (or "[v6addr]:port", giving the address without
// brackets); a proxy part is ignored (only the address is split). `port`
// is left as preset when the text has no port; a bare IPv6 address (more
// than one ":") is all host. False when the port is not a number in
// 1..65535 (or "[" has no "]"); `host` is set even then.
bool splitNamePort(const SWCharString& text, SWCharString& host, int& port);
// "host:port"; an IPv6 address (a host with ":") is bracketed.
SWCharString appendPort(const SWCharString& host, int port);
// Canonical name of a host through getaddrinfo; false (and `out` = `host`)
// when it cannot be resolved.
bool getcanonicalname(const SWCharString& host, SWCharString& out);
// The binary address (family tag + address bytes, the form lookUpHost
// gives) of a numeric IPv4 or IPv6 host; false for a host name. Never
// looks anything up.
bool numericAddress(const std::string& host, std::string& address);
// One getaddrinfo of `host`: its addresses (as numericAddress gives them)
// and its canonical name (empty when none). False when it cannot be
// resolved. Blocks as long as the resolver takes: the library calls it
// only through CHostAddresses (host_addresses.h), which bounds the wait.
bool lookUpHost(const std::string& host, std::vector<std::string>& addresses,
                std::string& canonical);
// TCP port of a services-database entry (getservbyname, protocol "tcp").
// When the database has no entry (or `service` is empty) the result is
// `fallback` itself, so 0 comes back only when the caller passes 0 as
// fallback; the library passes 6400, the servers' default factory port.
int getportbyname(const char* service, int fallback);
// True when both texts name the same server: their hosts resolve to a
// common address and their ports (defaultPort when absent) are equal.
// Hosts equal ignoring case match without resolving. Proxy parts are
// ignored. `sameHost`, when given, tells whether the hosts alone match.
bool matchhosts(const SWCharString& a, const SWCharString& b, int defaultPort, bool* sameHost);
}  // namespace CSISocket

namespace SocksHelpers {
// Separates an optional proxy part from a key (syntax above): split at the
// first "|"; no "|" gives an empty proxy part and the whole text as address.
void SplitURI(const SWCharString& text, SWCharString& proxyPart, SWCharString& address);
SWCharString MakeURI(const SWCharString& proxyPart, const SWCharString& address);
// Quoting of one entry of a cluster cache member list: "\\" for "\", "\s"
// for ";", "\t", "\n", "\r", "\q" for '"', "\uXXXX" for other control
// characters and for surrogates outside a pair; a quoted entry holds no
// ";", tab, newline or quote, always converts to UTF-8, and
// UnquoteForRegistry(QuoteForRegistry(x)) == x for every x. Unquoting also
// accepts an entry wrapped in double quotes (hand-written caches); an
// unknown escape "\c" gives "c".
SWCharString QuoteForRegistry(const SWCharString& name);
SWCharString UnquoteForRegistry(const SWCharString& text);
}  // namespace SocksHelpers

#endif
