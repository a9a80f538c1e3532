// Parsing of server keys.
#include "server_key.h"

#include "socket.h"
#include "trace.h"

bool ParseServerKey(const SWCharString& key, SWCharStringCI& proxyPart, uint32_t& keyType,
                    SWCharStringCI& target) {
  // An empty key fails before any output is written, so the caller's proxyPart, keyType and target
  // keep their old values.
  if (key.isEmpty()) return false;
  SWCharString proxy, rest;
  SocksHelpers::SplitURI(key, proxy, rest);
  proxyPart = proxy;
  const size_t colon = rest.find(u':');
  // No colon, as in "host" or "@cluster": a plain server or cluster name, kept whole.
  if (colon == SWCharString::npos) {
    keyType = NSKEY_SERVER;
    target = rest;
    return true;
  }
  const SWCharString scheme = rest.left(colon);
  const SWCharString tail = rest.mid(colon + 1);
  // Only "zez" drops its scheme: "zez:host:4000" gives the target "host:4000".
  if (scheme.compareNoCase(u"zez") == 0) {
    keyType = NSKEY_SERVER;
    target = tail;
  } else if (scheme.compareNoCase(u"iiop") == 0) {
    keyType = NSKEY_IIOP;
    target = rest;
  } else if (scheme.compareNoCase(u"ior") == 0) {
    keyType = NSKEY_IOR;
    target = rest;
  } else {
    keyType = NSKEY_SERVER;
    target = rest;
    // An unknown scheme returns here, so the port check below is skipped; "host:2809" stays
    // NSKEY_SERVER with the whole "host:2809" as target.
    return true;
  }
  // "scheme:port" with a plain port number is a host name and port after all.
  long long port = 0;
  // The round trip through StringConvFromInteger rejects leading zeros and signs. "iiop:02809"
  // parses to 2809, prints as "2809", does not match and stays NSKEY_IIOP. "iiop:2809" matches and
  // becomes NSKEY_SERVER.
  if (SWCharStringConv::FromString(tail, port) && StringConvFromInteger(port) == tail &&
      port >= 1 && port <= 65534) {
    STRACE(1, "nsclient", "ParseServerKey(): assuming that the key %1 is a host name.", rest);
    keyType = NSKEY_SERVER;
    target = rest;
  }
  return true;
}
