// Host names, ports, proxy parts and the cluster cache's entry quoting.
//
// Proxy-part syntax (SocksHelpers::SplitURI / MakeURI): a key may start
// with a proxy part followed by "|", e.g.
//     socks5://proxyhost:1080|host:2809
// The proxy part is everything before the first "|" ("socks5://proxyhost:1080"),
// the address everything after it ("host:2809"). Text without "|" has an
// empty proxy part and is all address. MakeURI(empty, a) is a, and
// MakeURI(p, a) is p + "|" + a, so SplitURI(MakeURI(p, a)) gives back p and
// a exactly whenever p holds no "|".
#include "socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "decimal.h"

namespace {

// A port of at most five digits in 1..65535.
bool ParsePort(const SWCharString& text, int& port) {
  int value = 0;
  if (text.length() > 5 || !ParseDecimal(text.str(), value)) return false;
  if (value < 1 || value > 65535) return false;
  port = value;
  return true;
}

// The binary address of one resolved entry: "4" + 4 bytes (IPv4, also an
// IPv4-mapped IPv6 address) or "6" + 16 bytes.
bool AddressKey(const struct sockaddr* sa, std::string& key) {
  if (sa->sa_family == AF_INET) {
    const auto* sin = reinterpret_cast<const struct sockaddr_in*>(sa);
    key.assign("4");
    key.append(reinterpret_cast<const char*>(&sin->sin_addr), sizeof sin->sin_addr);
    return true;
  }
  if (sa->sa_family == AF_INET6) {
    const auto* sin6 = reinterpret_cast<const struct sockaddr_in6*>(sa);
    if (IN6_IS_ADDR_V4MAPPED(&sin6->sin6_addr)) {
      key.assign("4");
      key.append(reinterpret_cast<const char*>(&sin6->sin6_addr) + 12, 4);
    } else {
      key.assign("6");
      key.append(reinterpret_cast<const char*>(&sin6->sin6_addr), sizeof sin6->sin6_addr);
    }
    return true;
  }
  return false;
}

// The binary addresses a host resolves to (family + address bytes).
std::vector<std::string> ResolveAddresses(const std::string& host) {
  std::vector<std::string> out;
  std::string canonical;
  CSISocket::lookUpHost(host, out, canonical);
  return out;
}

}  // namespace

bool CSISocket::numericAddress(const std::string& host, std::string& address) {
  std::string text = host;
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
    text = text.substr(1, text.size() - 2);
  struct in_addr v4;
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    struct sockaddr_in sin;
    std::memset(&sin, 0, sizeof sin);
    sin.sin_family = AF_INET;
    sin.sin_addr = v4;
    return AddressKey(reinterpret_cast<const struct sockaddr*>(&sin), address);
  }
  struct in6_addr v6;
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    struct sockaddr_in6 sin6;
    std::memset(&sin6, 0, sizeof sin6);
    sin6.sin6_family = AF_INET6;
    sin6.sin6_addr = v6;
    return AddressKey(reinterpret_cast<const struct sockaddr*>(&sin6), address);
  }
  return false;
}

bool CSISocket::lookUpHost(const std::string& host, std::vector<std::string>& addresses,
                           std::string& canonical) {
  addresses.clear();
  canonical.clear();
  struct addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  struct addrinfo* list = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr)
    return false;
  if (list->ai_canonname != nullptr) canonical = list->ai_canonname;
  for (struct addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
    std::string key;
    if (AddressKey(ai->ai_addr, key) &&
        std::find(addresses.begin(), addresses.end(), key) == addresses.end())
      addresses.push_back(key);
  }
  freeaddrinfo(list);
  return !addresses.empty();
}

bool CSISocket::splitNamePort(const SWCharString& text, SWCharString& host, int& port) {
  SWCharString proxy, address;
  SocksHelpers::SplitURI(text, proxy, address);
  const std::u16string& s = address.str();
  if (!s.empty() && s[0] == u'[') {
    const size_t close = s.find(u']');
    if (close == std::u16string::npos) {
      host = address;
      return false;
    }
    host = address.mid(1, close - 1);
    if (close + 1 == s.size()) return true;  // no port
    if (s[close + 1] != u':') return false;
    return ParsePort(address.mid(close + 2), port);
  }
  const size_t colon = s.find(u':');
  if (colon == std::u16string::npos || s.find(u':', colon + 1) != std::u16string::npos) {
    // No port, or a bare IPv6 address (several colons): all host.
    host = address;
    return true;
  }
  host = address.left(colon);
  return ParsePort(address.mid(colon + 1), port);
}

SWCharString CSISocket::appendPort(const SWCharString& host, int port) {
  SWCharString out;
  if (host.find(u':') != SWCharString::npos && !(host.length() > 0 && host[0] == u'['))
    out = SWCharString(u"[") + host + SWCharString(u"]");
  else
    out = host;
  return out + SWCharString(u":") + StringConvFromInteger(port);
}

bool CSISocket::getcanonicalname(const SWCharString& host, SWCharString& out) {
  const SWCharString original = host;  // `out` may be `host`
  std::string narrow;
  if (original.isEmpty() || !original.copyTo(narrow)) {
    out = original;
    return false;
  }
  struct addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  struct addrinfo* list = nullptr;
  if (getaddrinfo(narrow.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) {
    out = original;
    return false;
  }
  SWCharString canonical;
  const bool ok = list->ai_canonname != nullptr && *list->ai_canonname != '\0' &&
                  canonical.copyFrom(list->ai_canonname);
  freeaddrinfo(list);
  out = ok ? canonical : original;
  return ok;
}

int CSISocket::getportbyname(const char* service, int fallback) {
  if (service == nullptr || *service == '\0') return fallback;
  struct servent entry;
  struct servent* result = nullptr;
  char buffer[1024];
  if (getservbyname_r(service, "tcp", &entry, buffer, sizeof buffer, &result) != 0 || result == nullptr)
    return fallback;
  return ntohs(static_cast<uint16_t>(result->s_port));
}

bool CSISocket::matchhosts(const SWCharString& a, const SWCharString& b, int defaultPort, bool* sameHost) {
  if (sameHost) *sameHost = false;
  SWCharString hostA, hostB;
  int portA = defaultPort, portB = defaultPort;
  if (!splitNamePort(a, hostA, portA) || !splitNamePort(b, hostB, portB)) return false;
  if (hostA.isEmpty() || hostB.isEmpty()) return false;
  bool hostsMatch = hostA.compareNoCase(hostB) == 0;
  if (!hostsMatch) {
    std::string na, nb;
    if (hostA.copyTo(na) && hostB.copyTo(nb)) {
      const std::vector<std::string> addrA = ResolveAddresses(na);
      const std::vector<std::string> addrB = ResolveAddresses(nb);
      for (const std::string& x : addrA) {
        for (const std::string& y : addrB)
          if (x == y) hostsMatch = true;
        if (hostsMatch) break;
      }
    }
  }
  if (sameHost) *sameHost = hostsMatch;
  return hostsMatch && portA == portB;
}

void SocksHelpers::SplitURI(const SWCharString& text, SWCharString& proxyPart, SWCharString& address) {
  const size_t bar = text.find(u'|');
  if (bar == SWCharString::npos) {
    const SWCharString copy = text;  // outputs may alias `text`
    proxyPart = SWCharString();
    address = copy;
    return;
  }
  const SWCharString proxy = text.left(bar);
  const SWCharString rest = text.mid(bar + 1);
  proxyPart = proxy;
  address = rest;
}

SWCharString SocksHelpers::MakeURI(const SWCharString& proxyPart, const SWCharString& address) {
  if (proxyPart.isEmpty()) return address;
  return proxyPart + SWCharString(u"|") + address;
}

// Quoting of cache entries: "\" -> "\\", ";" -> "\s", tab -> "\t",
// newline -> "\n", carriage return -> "\r", '"' -> "\q", any other control
// character and any surrogate outside a pair -> "\uXXXX". The result holds
// no ";", tab, newline or quote, and always converts to UTF-8.
SWCharString SocksHelpers::QuoteForRegistry(const SWCharString& name) {
  static const char16_t hex[] = u"0123456789ABCDEF";
  const std::u16string& text = name.str();
  std::u16string out;
  out.reserve(name.length() + 4);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A surrogate pair is one character and stays as it is; a surrogate
    // on its own could not be written as UTF-8, so it is escaped.
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out += c;
      out += text[++i];
      continue;
    }
    switch (c) {
      case u'\\': out += u"\\\\"; break;
      case u';': out += u"\\s"; break;
      case u'\t': out += u"\\t"; break;
      case u'\n': out += u"\\n"; break;
      case u'\r': out += u"\\r"; break;
      case u'"': out += u"\\q"; break;
      default:
        if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
          out += u"\\u";
          for (int shift = 12; shift >= 0; shift -= 4) out += hex[(c >> shift) & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out;
}

SWCharString SocksHelpers::UnquoteForRegistry(const SWCharString& text) {
  std::u16string s = text.str();
  // A hand-written entry may be wrapped in double quotes.
  if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"') s = s.substr(1, s.size() - 2);
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char16_t e = s[++i];
    switch (e) {
      case u's': out += u';'; break;
      case u't': out += u'\t'; break;
      case u'n': out += u'\n'; break;
      case u'r': out += u'\r'; break;
      case u'q': out += u'"'; break;
      case u'u': {
        unsigned value = 0;
        size_t k = 0;
        for (; k < 4 && i + 1 + k < s.size(); ++k) {
          const char16_t h = s[i + 1 + k];
          unsigned d;
          if (h >= u'0' && h <= u'9') d = h - u'0';
          else if (h >= u'A' && h <= u'F') d = h - u'A' + 10;
          else if (h >= u'a' && h <= u'f') d = h - u'a' + 10;
          else break;
          value = value * 16 + d;
        }
        if (k == 4) {
          out += static_cast<char16_t>(value);
          i += 4;
        } else {
          out += e;  // malformed: keep the letter
        }
        break;
      }
      default: out += e; break;  // "\\" and any other escaped character
    }
  }
  return out;
}
