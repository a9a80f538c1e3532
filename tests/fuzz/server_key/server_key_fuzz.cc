// Fuzz target: server keys as NS_InitNameService and NS_Reconnect take
// them: the key grammar with its proxy part, the "host:port" split that
// normalises a server key, and the translation of IOR and IIOP keys into
// ORB addresses. Nothing here resolves host names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "objectkey.h"
#include "server_key.h"
#include "socket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A key reaches the library as a terminated UTF-16 text: it ends at the
  // first zero unit.
  std::u16string key;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(data[i] | static_cast<char16_t>(data[i + 1]) << 8);
    if (unit == 0) break;
    key += unit;
  }
  const SWCharString text(key);

  SWCharStringCI proxy, target;
  uint32_t type = NSKEY_DEFAULT;
  const bool parsed = ParseServerKey(text, proxy, type, target);
  FUZZ_CHECK(parsed == !key.empty());
  if (!parsed) return 0;
  FUZZ_CHECK(type == NSKEY_SERVER || type == NSKEY_IIOP || type == NSKEY_IOR);
  // The proxy part ends at the first "|", and the target comes from what
  // follows it.
  const size_t bar = key.find(u'|');
  FUZZ_CHECK(proxy.str() == (bar == std::u16string::npos ? std::u16string() : key.substr(0, bar)));
  const std::u16string rest = bar == std::u16string::npos ? key : key.substr(bar + 1);
  FUZZ_CHECK(rest.size() >= target.length());
  FUZZ_CHECK(rest.compare(rest.size() - target.length(), target.length(), target.str()) == 0);
  SWCharString again, address;
  SocksHelpers::SplitURI(SocksHelpers::MakeURI(proxy, rest), again, address);
  if (!proxy.isEmpty()) FUZZ_CHECK(again == proxy && address.str() == rest);

  // What the connection does with each kind of target.
  if (type == NSKEY_SERVER) {
    SWCharString host;
    int port = -1;
    const bool split = CSISocket::splitNamePort(target, host, port);
    if (split && port != -1) FUZZ_CHECK(port >= 1 && port <= 65535);
    // A host as a person writes it (brackets only around an IPv6 address,
    // never inside a name, and no proxy part) goes back into the same host
    // and port.
    const bool plainHost = host.find(u'[') == SWCharString::npos &&
                           host.find(u']') == SWCharString::npos &&
                           host.find(u'|') == SWCharString::npos;
    if (split && port != -1 && plainHost) {
      const SWCharString joined = CSISocket::appendPort(host, port);
      SWCharString host2;
      int port2 = -1;
      FUZZ_CHECK(CSISocket::splitNamePort(joined, host2, port2));
      FUZZ_CHECK(port2 == port);
      FUZZ_CHECK(host2 == host);
    }
  } else {
    const SWCharString uri = ObjectKeyToURI(target);
    FUZZ_CHECK(!uri.isEmpty());
  }
  return 0;
}
