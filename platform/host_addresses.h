// Host names resolved once, with a deadline.
//
// A handle compares servers by the addresses their host names stand for
// ("localhost" and "127.0.0.1" are one host). Looking a name up may take
// as long as the resolver likes, so each name is looked up at most once
// per cache, on a thread of its own, and the caller waits for it at most
// until a deadline; a lookup still running then goes on, and its result is
// used once it is there. Comparisons only read what is known: they never
// look anything up. Numeric addresses are read without a lookup.
#ifndef NSCLIENT_PLATFORM_HOST_ADDRESSES_H
#define NSCLIENT_PLATFORM_HOST_ADDRESSES_H

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "swstring.h"

class CHostAddresses {
 public:
  using Clock = std::chrono::steady_clock;
  CHostAddresses();
  ~CHostAddresses();
  CHostAddresses(const CHostAddresses&) = delete;
  CHostAddresses& operator=(const CHostAddresses&) = delete;

  // Looks `host` up unless it is numeric or was looked up before, and waits
  // for the answer at most until `deadline` (Clock::time_point::max(): as
  // long as it takes). True when its addresses are known on return.
  bool Learn(const SWCharString& host, Clock::time_point deadline);
  // The canonical name of `host` as the lookup gave it; `host` itself while
  // it is unknown (Learn it first).
  SWCharString Canonical(const SWCharString& host) const;
  // True when `a` and `b` name the same host: equal ignoring case, or
  // sharing an address that is known (numeric, or learnt).
  bool SameHost(const SWCharString& a, const SWCharString& b) const;
  // "host:port" texts (a proxy part ignored): the same host, as above, and
  // the same port (`defaultPort` when a text has none).
  bool SameServer(const SWCharString& a, const SWCharString& b, int defaultPort) const;
  // True when the addresses of `host` are known: numeric, or a lookup that
  // has finished (with or without addresses).
  bool Resolved(const SWCharString& host) const;
  // Lookups started so far (each name at most once).
  size_t LookupsStarted() const;

 private:
  struct Lookup;
  std::vector<std::string> Known(const SWCharString& host) const;

  mutable std::mutex m_mutex;
  // Keyed by the lower-case host name.
  std::map<std::string, std::shared_ptr<Lookup>> m_lookups;  // guarded by m_mutex
  size_t m_started = 0;                                      // guarded by m_mutex
};

#endif
