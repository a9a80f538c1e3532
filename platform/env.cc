// Environment variables and process facts.
#include "env.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

// The process id, kept once read: glibc's getpid() is a system call each
// time, and every object binding needs the id. 0: not read yet.
std::atomic<unsigned long> g_processId{0};

void RereadProcessIdInChild() {
  // Runs in the child of fork() before fork() returns there; getpid() is
  // async-signal-safe.
  g_processId.store(static_cast<unsigned long>(getpid()), std::memory_order_relaxed);
}

// Registered when the library is loaded, before any of its functions can
// run: a fork at any later time refreshes the id in the child.
const int g_forkWatch = pthread_atfork(nullptr, nullptr, &RereadProcessIdInChild);

}  // namespace

SWCharString SEnv::GetEnv(const char* name) {
  if (name == nullptr) return SWCharString();
  const char* value = std::getenv(name);
  if (value == nullptr) return SWCharString();
  // A value that is not UTF-8 is taken as Latin-1 rather than lost.
  return DecodeUtf8OrLatin1(value);
}

SWCharString SEnv::NodeAuthId() {
  SWCharString id = GetEnv("QVNNODEAUTHID");
  return id.isEmpty() ? SWCharString(u"emptynodeid") : id;
}

unsigned long CSIProcess::GetCurrentProcessID() {
  unsigned long id = g_processId.load(std::memory_order_relaxed);
  if (id == 0) {
    // Threads that race here all store the same value; a fork meanwhile
    // gives the child its own id through the handler.
    id = static_cast<unsigned long>(getpid());
    g_processId.store(id, std::memory_order_relaxed);
  }
  return id;
}
