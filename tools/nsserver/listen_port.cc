// Probing and choosing the listening port before the ORB takes it.
#include "listen_port.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace {

// Binds and listens on address:port; the socket (or -1 with errno set)
// and the port it got.
int BindListener(const std::string& address, int port, int& bound) {
  // AI_PASSIVE binds the given address; AI_NUMERICSERV applies because the port is always numeric
  // text.
  struct addrinfo hints = {};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  struct addrinfo* found = nullptr;
  if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    // getaddrinfo's error codes are not errno values, so a failure is reported as EINVAL.
    errno = EINVAL;
    return -1;
  }
  int fd = -1, error = EINVAL;
  // Tries each resolved address until one binds and listens, keeping the errno of the last failure
  // for the caller.
  for (struct addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      error = errno;
      continue;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A backlog of 1 is enough, since the callers only probe the port and close the socket.
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 1) != 0) {
      error = errno;
      close(fd);
      fd = -1;
      continue;
    }
    struct sockaddr_storage local = {};
    socklen_t length = sizeof local;
    // getsockname gives the port actually bound, which for port 0 is the one the system chose.
    getsockname(fd, reinterpret_cast<struct sockaddr*>(&local), &length);
    bound = local.ss_family == AF_INET6
                ? ntohs(reinterpret_cast<struct sockaddr_in6*>(&local)->sin6_port)
                : ntohs(reinterpret_cast<struct sockaddr_in*>(&local)->sin_port);
  }
  freeaddrinfo(found);
  if (fd < 0) errno = error;
  return fd;
}

}  // namespace

bool PortInUse(const std::string& address, int port) {
  int bound = 0;
  const int fd = BindListener(address, port, bound);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  // Only EADDRINUSE means busy. Other failures, such as an address that does not resolve, return
  // false and leave the error to omniORB.
  return errno == EADDRINUSE;
}

int PickFreePort(const std::string& address, int avoid) {
  // The system may hand back `avoid` for port 0, so up to 10 binds are tried. The result is 0 when
  // a bind fails or every try gave `avoid`.
  for (int attempt = 0; attempt < 10; ++attempt) {
    int bound = 0;
    const int fd = BindListener(address, 0, bound);
    if (fd < 0) return 0;
    close(fd);
    if (bound != avoid) return bound;
  }
  return 0;
}

bool WriteReadyFile(const std::string& path, int port) {
  // The pid in the temporary name keeps two processes writing the same path apart, and the rename
  // replaces path in one step.
  const std::string temporary = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temporary);
    out << port << "\n";
    if (!out.flush()) return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}
