// Shutdown requests through a self-pipe: a signal-waiting thread and
// killServer write the exit code, the main thread reads it.
//
// SIGTERM and SIGINT are blocked in every thread (the mask is set before
// the ORB starts its threads, which inherit it) and taken by one thread
// with sigwait, so no asynchronous handler runs at all, and a signal can
// never land on an ORB thread that is blocked somewhere it would not be
// delivered promptly.
#include "shutdown.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

namespace shutdown_request {
namespace {

int g_pipe[2] = {-1, -1};
std::atomic<int> g_exitCode{0};

void Wake() {
  char byte = 0;
  ssize_t rc;
  do {
    rc = write(g_pipe[1], &byte, 1);
  } while (rc < 0 && errno == EINTR);
}

}  // namespace

bool Install() {
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return false;
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  if (pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr) != 0) return false;
  signal(SIGPIPE, SIG_IGN);
  std::thread([stopSignals] {
    int received = 0;
    while (sigwait(&stopSignals, &received) != 0) {
    }
    Wake();
  }).detach();
  return true;
}

void Request(int exitCode) {
  g_exitCode = exitCode;
  Wake();
}

int Wait() {
  char byte;
  while (read(g_pipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
  return g_exitCode;
}

}  // namespace shutdown_request
