// The client processes of one benchmark run: started from this program's
// own executable in client mode, each with its own context and call log
// in a temporary directory; stopped with SIGTERM so they write the end of
// their logs, killed when they do not stop in time.
#ifndef NSRESTORE_FLEET_H
#define NSRESTORE_FLEET_H

#include <memory>
#include <string>
#include <vector>

#include "call_log.h"
#include "common.h"
#include "nstest/child_process.h"

namespace nsrestore {

struct ClientSetup {
  std::string key;
  int regs = 0;
  int threads = 0;
  int callMs = 1000;
};

class Fleet {
 public:
  Fleet();
  ~Fleet();  // kills what still runs, removes the directory
  Fleet(const Fleet&) = delete;
  Fleet& operator=(const Fleet&) = delete;

  // Starts one client registering in context `context`; does not wait.
  void Add(const std::string& context, const ClientSetup& setup);
  // Waits until every client announced itself, in order; throws
  // std::runtime_error when one exits or the deadline passes.
  void WaitReady(double timeoutMs);
  // Stops every client (SIGTERM, then SIGKILL after `graceMs`) and reads
  // their call logs.
  void Stop(double graceMs);

  size_t size() const { return m_clients.size(); }
  const ClientNames& names(size_t i) const { return m_clients[i]->names; }
  const CallLog& log(size_t i) const { return m_clients[i]->log; }

 private:
  struct Client {
    nstest::ChildProcess process;
    ClientNames names;
    std::string logPath;
    bool ready = false;
    CallLog log;
  };
  std::string m_dir;
  std::string m_self;
  std::vector<std::unique_ptr<Client>> m_clients;
};

}  // namespace nsrestore

#endif
