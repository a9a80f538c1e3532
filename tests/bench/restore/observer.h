// The benchmark's own view of the name server, through raw omniORB calls
// and never through the library: when the server accepts connections
// again, which registrations are bound, how many names a context holds.
// Every remote call is counted with its time, so that the driver can take
// its own calls out of the server's counters.
#ifndef NSRESTORE_OBSERVER_H
#define NSRESTORE_OBSERVER_H

#include <omniORB4/CORBA.h>

#include <mutex>
#include <vector>

#include "common.h"

namespace nsrestore {

// Tries a TCP connection to 127.0.0.1:port every millisecond until one is
// accepted; returns the time it was, or -1 at `deadlineMs`.
double WaitAccepting(int port, double deadlineMs);

class Observer {
 public:
  // Root context of the server at `port`; every call bounded by
  // `callTimeoutMs`.
  Observer(CORBA::ORB_ptr orb, int port, unsigned callTimeoutMs);

  // True when `name` resolves (something is bound there).
  bool Resolves(const CosNaming::Name& name);
  // Number of bindings in the context at `context`; -1 when it cannot be
  // listed (missing, server down).
  int CountBindings(const CosNaming::Name& context);

  // Times of the remote calls made so far (ms, monotonic).
  std::vector<double> CallTimes() const;

 private:
  void Count(double at);

  CosNaming::NamingContext_var m_root;
  unsigned m_timeoutMs;
  mutable std::mutex m_mutex;
  std::vector<double> m_callTimes;
};

// Polls until every name of `names` resolves; returns the time the last
// one did, or -1 at `deadlineMs`. A name found stays found.
double PollUntilBound(Observer& observer, const std::vector<CosNaming::Name>& names,
                      double deadlineMs, double pollMs);

// The registrations of every client in `clients` (names(i) of a fleet):
// per client, the time all of them were bound, -1 when not by
// `deadlineMs`. A round lists each client's context that is not complete
// yet; once it holds all of the client's names, each object binding is
// resolved once to confirm.
std::vector<double> PollClients(Observer& observer, const std::vector<ClientNames>& clients,
                                double deadlineMs, double pollMs);

// The object bindings of one client.
std::vector<CosNaming::Name> ObjectNames(const ClientNames& names);

}  // namespace nsrestore

#endif
