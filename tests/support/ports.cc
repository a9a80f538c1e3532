// Free loopback ports and corbaloc addresses.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "nstest/servers.h"

namespace nstest {
namespace {

bool CanBind(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

}  // namespace

int FreeLoopbackPort() {
  // Below Linux's ephemeral range (32768 and up) and random, so that tests
  // running in parallel processes rarely pick the same port.
  static std::mutex mutex;
  static std::set<int> handedOut;
  static std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(getpid()));
  std::lock_guard<std::mutex> lock(mutex);
  std::uniform_int_distribution<int> pick(20000, 32000);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    int port = pick(random);
    if (handedOut.count(port) || !CanBind(port)) continue;
    handedOut.insert(port);
    return port;
  }
  throw std::runtime_error("no free loopback port");
}

std::string RootCorbaloc(int port) {
  return "corbaloc:iiop:1.2@127.0.0.1:" + std::to_string(port) + "/NameService";
}

}  // namespace nstest
