// Diagnosis of server keys that did not connect: the key read with the
// library's grammar (scheme, host, port, cluster), then one bounded TCP
// connection to the host and port it names.
#include "key_check.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cache.h"
#include "decimal.h"
#include "socket.h"

namespace nsctl {

namespace {

// Lowercases ASCII letters only, with no dependence on the locale, which is enough for comparing a
// scheme.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// "host:port" (or "[v6]:port", or "host" with `defaultPort`); false with a
// cause for a port that is not a number in 1..65535.
bool SplitHostPort(const std::string& text, int defaultPort, std::string& host, int& port,
                   std::string& cause) {
  // Examples: "h:9000" splits into host h and port 9000. "fe80::1" has several colons and no
  // brackets, so the whole text is the host with the default port. "[::1]" has its ']' after the
  // last colon, so it also takes the default port. "[::1]:9000" splits.
  const size_t colon = text.rfind(':');
  const bool bracketed = !text.empty() && text[0] == '[';
  const bool bareV6 = !bracketed && colon != std::string::npos && text.find(':') != colon;
  if (colon == std::string::npos || bareV6 || (bracketed && text.rfind(']') > colon)) {
    host = text;
    port = defaultPort;
  } else {
    host = text.substr(0, colon);
    const std::string portText = text.substr(colon + 1);
    long value = 0;
    // The port must parse as decimal and lie in 1..65535; "h:0" and "h:x" fail with a cause.
    if (!ParseDecimal(portText, value) || value < 1 || value > 65535) {
      cause = "invalid port '" + portText + "' (a port is a number from 1 to 65535)";
      return false;
    }
    port = static_cast<int>(value);
  }
  // Brackets are stripped only after splitting, so "[::1]" reaches getaddrinfo as "::1".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (host.empty()) {
    cause = "no host in '" + text + "'";
    return false;
  }
  return true;
}

// One TCP connection to host:port, bounded by `timeoutMs`.
KeyDiagnosis Probe(const std::string& host, int port, long timeoutMs) {
  // IPv6 literals are bracketed again for messages, as in "[::1]:9000".
  const std::string where =
      (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
  struct addrinfo hints = {};
  hints.ai_socktype = SOCK_STREAM;
  // The port is passed as digits, so no service-name lookup is done.
  hints.ai_flags = AI_NUMERICSERV;
  struct addrinfo* found = nullptr;
  const int looked = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  // Only EAI_AGAIN, a temporary lookup failure, is worth waiting for; any other lookup error means
  // the host does not exist.
  if (looked != 0) {
    if (looked == EAI_AGAIN)
      return {"the host name '" + host + "' could not be looked up now", true};
    return {"no such host '" + host + "'", false};
  }
  // This result stands when every address times out or no socket could be made.
  KeyDiagnosis result{"no answer from " + where + " within " + std::to_string(timeoutMs) + " ms",
                      true};
  for (struct addrinfo* a = found; a != nullptr; a = a->ai_next) {
    // The socket is non-blocking so that connect returns EINPROGRESS and poll can bound the wait
    // to timeoutMs.
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    int error = 0;
    if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        struct pollfd p = {fd, POLLOUT, 0};
        // When poll reports the socket writable, SO_ERROR holds the connect outcome (0 means
        // connected). A poll result of 0 or -1 counts as a timeout.
        if (poll(&p, 1, static_cast<int>(timeoutMs)) == 1) {
          socklen_t length = sizeof error;
          getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        } else {
          error = ETIMEDOUT;
        }
      }
    }
    close(fd);
    // The first address that accepts ends the loop: the port is open, but the library still found
    // no name server there.
    if (error == 0) {
      result = {where + " accepts connections, but no name server answered there as asked", true};
      break;
    }
    // Later addresses overwrite earlier results, while timeouts never do. The result is therefore
    // the last refusal or other error, or the timeout message when nothing else happened.
    if (error == ECONNREFUSED) {
      result = {"connection refused at " + where, true};
    } else if (error != ETIMEDOUT) {
      result = {"cannot reach " + where + " (" + std::strerror(error) + ")", true};
    }
  }
  freeaddrinfo(found);
  return result;
}

}  // namespace

const char* AcceptedKeyForms() {
  return "host:port, host, zez:host (a server by its factory), iiop://host:port/objectkey or "
         "iiop:host:port[/objectkey] (a root context), IOR:..., @cluster";
}

KeyDiagnosis DiagnoseServerKey(CORBA::ORB_ptr orb, const std::string& key, long timeoutMs) {
  // A '|' anywhere marks a proxy part, which can never work here, so waiting is pointless.
  if (key.find('|') != std::string::npos)
    return {"a proxy part ('proxy|') cannot be used: omniORB has no SOCKS support", false};
  // This relies on the key being non-empty, as the header requires.
  if (key[0] == '@') {
    const std::string cluster = key.substr(1);
    const CachedCluster cached = ReadClusterCache(cluster);
    if (cached.members.empty())
      return {"the cluster '" + cluster + "' is not in the cluster cache " + cached.path +
                  " (connect to one of its members by host:port once)",
              false};
    std::string members;
    for (const std::string& m : cached.members) members += (members.empty() ? "" : ", ") + m;
    return {"no member of the cluster '" + cluster + "' answered (cached members: " + members + ")",
            true};
  }
  const size_t colon = key.find(':');
  const std::string scheme = colon == std::string::npos ? "" : Lower(key.substr(0, colon));
  const std::string tail = colon == std::string::npos ? key : key.substr(colon + 1);
  long schemePort = 0;
  // "scheme:port" with a plain port (no leading zero) is a host and port,
  // as the library reads it: "iiop:2809" is host "iiop", "ior:0080" a reference.
  const bool schemeIsHost = ParseDecimal(tail, schemePort) && schemePort >= 1 &&
                            schemePort <= 65534 && std::to_string(schemePort) == tail;
  std::string cause, host;
  int port = 0;
  // The IOR is parsed, never contacted. A nil or unparsable reference is final, but one that
  // parses may still lead to a context later.
  if (scheme == "ior" && !schemeIsHost) {
    try {
      CORBA::Object_var object = orb->string_to_object(key.c_str());
      if (CORBA::is_nil(object)) return {"the object reference in the key is nil", false};
    } catch (const CORBA::Exception&) {
      return {"the object reference in the key does not parse", false};
    }
    return {"the object reference in the key did not lead to a naming context", true};
  }
  if (scheme == "iiop" && !schemeIsHost) {
    // iiop://host:port/objectkey or iiop:host:port[/objectkey]
    std::string address = tail.compare(0, 2, "//") == 0 ? tail.substr(2) : tail;
    address = address.substr(0, address.find('/'));
    if (!SplitHostPort(address, 2809, host, port, cause)) return {cause, false};
    return Probe(host, port, timeoutMs);
  }
  // A server by name: "zez:host[:port]" or "host[:port]".
  const std::string server = scheme == "zez" ? tail : key;
  if (server.find('/') != std::string::npos || server.find('#') != std::string::npos) {
    std::string hint;
    // The iiop hint is offered only for '/' without '#', since a '#' would not fit the iiop form
    // either.
    if (server.find('/') != std::string::npos && server.find('#') == std::string::npos)
      hint = "; for a root context by address: iiop://" + server;
    return {
        "the key form is not recognised (accepted: " + std::string(AcceptedKeyForms()) + ")" + hint,
        false};
  }
  // The default port comes from getportbyname for "zez-factory", with 6400 passed as its default.
  if (!SplitHostPort(server, CSISocket::getportbyname("zez-factory", 6400), host, port, cause))
    return {cause, false};
  return Probe(host, port, timeoutMs);
}

}  // namespace nsctl
