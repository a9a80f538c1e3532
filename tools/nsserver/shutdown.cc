// Self-pipe shutdown: handlers and threads write the exit code, the main
// thread reads it.
#include "shutdown.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace shutdown_request {
namespace {

int g_pipe[2] = {-1, -1};
std::atomic<int> g_exitCode{0};

void OnSignal(int) {
  int saved = errno;
  char byte = 0;
  ssize_t rc = write(g_pipe[1], &byte, 1);
  (void)rc;
  errno = saved;
}

}  // namespace

bool Install() {
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGTERM, &action, nullptr) != 0 || sigaction(SIGINT, &action, nullptr) != 0) {
    return false;
  }
  signal(SIGPIPE, SIG_IGN);
  return true;
}

void Request(int exitCode) {
  g_exitCode = exitCode;
  OnSignal(0);
}

int Wait() {
  char byte;
  while (read(g_pipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
  return g_exitCode;
}

}  // namespace shutdown_request
