// Raw omniORB observation of the name server.
#include "observer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "nstest/orb.h"
#include "nstest/servers.h"

namespace nsrestore {

// The time is taken right after connect returns, before close. A failed socket or a refused
// connect is retried after 1 ms, and the deadline is checked only after an attempt, so there is
// always at least one try.
double WaitAccepting(int port, double deadlineMs) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (;;) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
      int rc = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      const double at = NowMs();
      close(fd);
      if (rc == 0) return at;
    }
    if (NowMs() >= deadlineMs) return -1;
    SleepMs(1);
  }
}

// _unchecked_narrow makes no remote call, so an Observer can be built while the server is down;
// the timeout wrapper bounds every call made on the root.
Observer::Observer(CORBA::ORB_ptr orb, int port, unsigned callTimeoutMs)
    : m_timeoutMs(callTimeoutMs) {
  CORBA::Object_var obj = orb->string_to_object(nstest::RootCorbaloc(port).c_str());
  CORBA::Object_var bounded =
      nstest::WithCallTimeout(obj, std::chrono::milliseconds(callTimeoutMs));
  m_root = CosNaming::NamingContext::_unchecked_narrow(bounded);
}

void Observer::Count(double at) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_callTimes.push_back(at);
}

std::vector<double> Observer::CallTimes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_callTimes;
}

// The call is counted before it is made, so resolves that fail or time out are also taken out of
// the server's counters. Any CORBA exception counts as not bound.
bool Observer::Resolves(const CosNaming::Name& name) {
  Count(NowMs());
  try {
    CORBA::Object_var found = m_root->resolve(name);
    return true;
  } catch (const CORBA::Exception&) {
    return false;  // not found, or the server is not there
  }
}

// Each of the two or three remote calls is counted. The resolved context gets its own timeout
// wrapper because the bound set on the root does not carry over to a new reference. Only the first
// batch of up to 1000000 bindings is counted; the iterator is then destroyed.
int Observer::CountBindings(const CosNaming::Name& context) {
  try {
    Count(NowMs());
    CORBA::Object_var obj = m_root->resolve(context);
    CORBA::Object_var bounded =
        nstest::WithCallTimeout(obj, std::chrono::milliseconds(m_timeoutMs));
    CosNaming::NamingContext_var ctx = CosNaming::NamingContext::_unchecked_narrow(bounded);
    CosNaming::BindingList_var list;
    CosNaming::BindingIterator_var rest;
    Count(NowMs());
    ctx->list(1000000, list, rest);
    if (!CORBA::is_nil(rest)) {
      Count(NowMs());
      rest->destroy();
    }
    return static_cast<int>(list->length());
  } catch (const CORBA::Exception&) {
    return -1;
  }
}

std::vector<CosNaming::Name> ObjectNames(const ClientNames& names) {
  std::vector<CosNaming::Name> out;
  for (int i = 0; i < names.count; ++i) out.push_back(ObjectName(names, i));
  return out;
}

// Each name is resolved until it is found once and never again after that. `last` is the time the
// most recently found name was seen. The deadline is checked only at the start of a round, so a
// round that has begun always finishes.
double PollUntilBound(Observer& observer, const std::vector<CosNaming::Name>& names,
                      double deadlineMs, double pollMs) {
  std::vector<bool> found(names.size(), false);
  size_t missing = names.size();
  double last = NowMs();
  while (missing > 0) {
    if (NowMs() >= deadlineMs) return -1;
    for (size_t i = 0; i < names.size(); ++i) {
      if (found[i] || !observer.Resolves(names[i])) continue;
      found[i] = true;
      --missing;
      last = NowMs();
    }
    if (missing > 0) SleepMs(pollMs);
  }
  return last;
}

// `seen` is taken after the listing and before the confirming resolves. A listing that fails
// returns -1, which is below any count and so leaves the client pending. An unfinished client
// keeps -1 in `done`.
std::vector<double> PollClients(Observer& observer, const std::vector<ClientNames>& clients,
                                double deadlineMs, double pollMs) {
  std::vector<double> done(clients.size(), -1);
  size_t pending = clients.size();
  while (pending > 0 && NowMs() < deadlineMs) {
    for (size_t c = 0; c < clients.size(); ++c) {
      if (done[c] >= 0) continue;
      const int bound = observer.CountBindings(ContextName(clients[c].context));
      const double seen = NowMs();
      if (bound < clients[c].count) continue;
      bool all = true;
      for (const CosNaming::Name& name : ObjectNames(clients[c])) {
        if (!observer.Resolves(name)) {
          all = false;
          break;
        }
      }
      if (!all) continue;
      done[c] = seen;
      --pending;
    }
    if (pending > 0) SleepMs(pollMs);
  }
  return done;
}

}  // namespace nsrestore
