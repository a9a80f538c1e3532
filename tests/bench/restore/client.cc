// The client process: registers, announces itself, keeps its callers
// looking up its own names (each call timed and failures logged) until it
// is told to stop, then ends the handle.
#include "client.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "call_log.h"
#include "common.h"
#include "nsclient.h"
#include "nstest/orb.h"

namespace nsrestore {
namespace {

NCKey Key(const std::string& id, const std::string& kind = "") {
  NCKey key = {};
  for (size_t i = 0; i < id.size() && i + 1 < MAX_NCKEY_ID_LENGTH; ++i) key.id[i] = id[i];
  for (size_t i = 0; i < kind.size() && i + 1 < MAX_NCKEY_KIND_LENGTH; ++i) key.kind[i] = kind[i];
  return key;
}

unsigned LastCode(NSHandle handle) {
  uint32_t code = 0;
  NS_GetLastError(handle, &code, nullptr, 0);
  return code;
}

class Stopper {
 public:
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
  }
  // Sleeps `ms` unless stopped; true while not stopped.
  bool Pause(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
};

// One caller: looks up the process's own names in turn (an exact-path
// search, which asks the server for the binding).
void Caller(NSHandle handle, const ClientOptions& o, int index, CallLogWriter& log,
            Stopper& stopper) {
  const NCKey context = Key(o.context);
  for (int k = index; stopper.Pause(o.callMs); k += o.threads) {
    const NCKey pattern = Key(RegName(k % o.regs), "svc");
    Naming_Context_Info* items = nullptr;
    uint32_t count = 0;
    const double start = NowMs();
    int result = NS_FindNSItems(handle, &context, &pattern, &items, &count);
    const double duration = NowMs() - start;
    unsigned code = result == 1 ? 0 : LastCode(handle);
    if (result == 1) NS_Release(&items);
    log.Call(start, duration, result, code);
  }
}

}  // namespace

int RunClient(const ClientOptions& o) {
  // The stop signals are taken by sigwait below; every thread started from
  // here on inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  CallLogWriter log(o.log);
  CORBA::ORB_ptr orb = nstest::TestOrb();
  CORBA::Object_var object = nstest::IdleObject();
  std::u16string key(o.key.begin(), o.key.end());
  NSHandle handle = nullptr;
  if (NS_InitNameService(CORBA::ORB::_duplicate(orb), &handle, key.c_str(), true) != 1) {
    std::fprintf(stderr, "client: cannot connect to %s (error %u)\n", o.key.c_str(),
                 LastCode(handle));
    NS_TermNameService(&handle);
    return 1;
  }
  const NCKey context = Key(o.context);
  for (int i = 0; i < o.regs; ++i) {
    const NCKey name = Key(RegName(i), "svc");
    if (NS_Register(handle, &context, &name, CORBA::Object::_duplicate(object)) != 1) {
      std::fprintf(stderr, "client: registering %s failed (error %u)\n", RegName(i).c_str(),
                   LastCode(handle));
      NS_TermNameService(&handle);
      return 1;
    }
  }
  const char* node = std::getenv("QVNNODEAUTHID");
  std::printf("ready pid=%ld node=%s\n", static_cast<long>(getpid()),
              node != nullptr && *node != 0 ? node : "emptynodeid");
  std::fflush(stdout);

  Stopper stopper;
  std::vector<std::thread> callers;
  for (int t = 0; t < o.threads; ++t) {
    callers.emplace_back(Caller, handle, std::cref(o), t, std::ref(log), std::ref(stopper));
  }
  int received = 0;
  while (sigwait(&stopSignals, &received) != 0) {
  }
  stopper.Stop();
  for (std::thread& t : callers) t.join();
  log.Done();
  NS_TermNameService(&handle);
  return 0;
}

}  // namespace nsrestore
