// Host-name lookups on threads of their own, waited for with a deadline,
// and comparisons of what they found.
#include "host_addresses.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <thread>

#include "socket.h"

// State of one name's lookup, shared by the cache and the detached lookup thread; addresses and
// canonical are written once, under mutex, in the same step that sets finished.
struct CHostAddresses::Lookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;  // guarded by mutex
  std::vector<std::string> addresses;
  std::string canonical;
};

namespace {

// Cache key: the host's narrow text lower-cased byte by byte, so "Host" and "HOST" share one
// lookup; a host copyTo cannot convert gives "".
std::string LowerNarrow(const SWCharString& host) {
  std::string narrow;
  if (!host.copyTo(narrow)) return std::string();
  std::transform(narrow.begin(), narrow.end(), narrow.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return narrow;
}

}  // namespace

CHostAddresses::CHostAddresses() = default;

CHostAddresses::~CHostAddresses() = default;

// A host that does not convert fails at once, and a numeric address succeeds without a lookup.
bool CHostAddresses::Learn(const SWCharString& host, Clock::time_point deadline) {
  const std::string name = LowerNarrow(host);
  if (name.empty()) return false;
  std::string numeric;
  if (CSISocket::numericAddress(name, numeric)) return true;
  std::shared_ptr<Lookup> lookup;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    // Exactly one thread per name: later callers, even ones whose earlier wait timed out, wait on
    // the same lookup. A finished lookup with no addresses stays in the map and is never started
    // again.
    std::shared_ptr<Lookup>& slot = m_lookups[name];
    if (!slot) {
      slot = std::make_shared<Lookup>();
      ++m_started;
      // The thread holds the lookup's state, so an answer that comes after
      // the deadline, or after the cache is gone, lands in memory it owns.
      std::shared_ptr<Lookup> state = slot;
      std::thread([state, name] {
        std::vector<std::string> addresses;
        std::string canonical;
        CSISocket::lookUpHost(name, addresses, canonical);
        std::lock_guard<std::mutex> done(state->mutex);
        state->addresses = std::move(addresses);
        state->canonical = std::move(canonical);
        state->finished = true;
        state->done.notify_all();
      }).detach();
    }
    lookup = slot;
  }
  // The wait uses the lookup's own mutex, not m_mutex, so waiting for one name never blocks other
  // names.
  std::unique_lock<std::mutex> wait(lookup->mutex);
  if (deadline == Clock::time_point::max()) {
    lookup->done.wait(wait, [&] { return lookup->finished; });
  } else {
    lookup->done.wait_until(wait, deadline, [&] { return lookup->finished; });
  }
  // A deadline that passes first gives false while the thread keeps running; a later Learn, Known
  // or Resolved sees its answer.
  return lookup->finished && !lookup->addresses.empty();
}

// Addresses only of a finished lookup; an unknown or still-running name gives none, and no lookup
// is started here.
std::vector<std::string> CHostAddresses::Known(const SWCharString& host) const {
  const std::string name = LowerNarrow(host);
  std::string numeric;
  if (CSISocket::numericAddress(name, numeric)) return {numeric};
  std::shared_ptr<Lookup> lookup;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    auto found = m_lookups.find(name);
    if (found == m_lookups.end()) return {};
    lookup = found->second;
  }
  std::lock_guard<std::mutex> guard(lookup->mutex);
  return lookup->finished ? lookup->addresses : std::vector<std::string>();
}

// Falls back to the given host when no lookup finished with a canonical name that converts;
// numeric hosts are never looked up, so they come back unchanged.
SWCharString CHostAddresses::Canonical(const SWCharString& host) const {
  std::shared_ptr<Lookup> lookup;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    auto found = m_lookups.find(LowerNarrow(host));
    if (found == m_lookups.end()) return host;
    lookup = found->second;
  }
  std::lock_guard<std::mutex> guard(lookup->mutex);
  SWCharString canonical;
  if (!lookup->finished || lookup->canonical.empty() ||
      !canonical.copyFrom(lookup->canonical.c_str()))
    return host;
  return canonical;
}

// Case-insensitive equal text matches without any lookup; otherwise one shared known address
// suffices, so two unresolved names never match.
bool CHostAddresses::SameHost(const SWCharString& a, const SWCharString& b) const {
  if (a.isEmpty() || b.isEmpty()) return false;
  if (a.compareNoCase(b) == 0) return true;
  const std::vector<std::string> x = Known(a);
  const std::vector<std::string> y = Known(b);
  for (const std::string& address : x)
    if (std::find(y.begin(), y.end(), address) != y.end()) return true;
  return false;
}

// Both ports start at defaultPort before splitNamePort reads them; equal ports are required before
// the hosts are compared.
bool CHostAddresses::SameServer(const SWCharString& a, const SWCharString& b,
                                int defaultPort) const {
  SWCharString hostA, hostB;
  int portA = defaultPort, portB = defaultPort;
  if (!CSISocket::splitNamePort(a, hostA, portA) || !CSISocket::splitNamePort(b, hostB, portB))
    return false;
  return portA == portB && SameHost(hostA, hostB);
}

bool CHostAddresses::Resolved(const SWCharString& host) const {
  const std::string name = LowerNarrow(host);
  std::string numeric;
  if (CSISocket::numericAddress(name, numeric)) return true;
  std::shared_ptr<Lookup> lookup;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    auto found = m_lookups.find(name);
    if (found == m_lookups.end()) return false;
    lookup = found->second;
  }
  std::lock_guard<std::mutex> guard(lookup->mutex);
  return lookup->finished;
}

// Counts lookup threads started, one per distinct name; numeric hosts and repeated names add
// nothing.
size_t CHostAddresses::LookupsStarted() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_started;
}
