// The counters and the omniORB interceptors that feed them: an accepted
// connection, a request received (counted by operation before it is
// dispatched, forwarded requests included) and an exception sent back.
#include "call_stats.h"

#include <omniORB4/CORBA.h>
#include <omniORB4/omniInterceptors.h>

#include <algorithm>
#include <cstring>

namespace {

using Interceptors = _OMNI_NS(omniInterceptors);

// Each hook returns true, so omniORB goes on with the connection or request after counting.
CORBA::Boolean OnAccept(Interceptors::serverAcceptConnection_T::info_T&) {
  CallStats::Instance().CountAccept();
  return true;
}

CORBA::Boolean OnRequest(Interceptors::serverReceiveRequest_T::info_T& info) {
  CallStats::Instance().CountRequest(info.operation());
  return true;
}

CORBA::Boolean OnException(Interceptors::serverSendException_T::info_T&) {
  CallStats::Instance().CountException();
  return true;
}

bool Less(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

}  // namespace

// A function-local static, initialised once on first use, even when the first calls come from
// several threads.
CallStats& CallStats::Instance() {
  static CallStats stats;
  return stats;
}

// The three hooks are added to omniORB's global interceptor lists, and each one feeds the
// Instance() counters.
void CallStats::InstallInterceptors() {
  Interceptors* interceptors = omniORB::getInterceptors();
  interceptors->serverAcceptConnection.add(OnAccept);
  interceptors->serverReceiveRequest.add(OnRequest);
  interceptors->serverSendException.add(OnException);
}

// Every request counts in `requests`. It also counts in exactly one of its operation's slot or
// `other`, which takes a null operation or one not in kOperations.
void CallStats::CountRequest(const char* operation) {
  m_requests.fetch_add(1, std::memory_order_relaxed);
  // kOperations is sorted (byte order), so a binary search finds the slot.
  auto it = operation ? std::lower_bound(kOperations.begin(), kOperations.end(), operation, Less)
                      : kOperations.end();
  // lower_bound gives the first entry not less than `operation`, so an exact match still has to be
  // checked with strcmp.
  if (it != kOperations.end() && std::strcmp(*it, operation) == 0) {
    m_byOperation[static_cast<size_t>(it - kOperations.begin())].fetch_add(
        1, std::memory_order_relaxed);
  } else {
    m_other.fetch_add(1, std::memory_order_relaxed);
  }
}

// Produces "accepts=N requests=N exceptions=N", then one "op=N" per kOperations entry in order,
// then "other=N". Relaxed loads mean the fields need not form one consistent snapshot.
std::string CallStats::Line() const {
  auto field = [](const char* name, const std::atomic<uint64_t>& value) {
    return std::string(name) + "=" + std::to_string(value.load(std::memory_order_relaxed));
  };
  std::string line = field("accepts", m_accepts) + " " + field("requests", m_requests) + " " +
                     field("exceptions", m_exceptions);
  for (size_t i = 0; i < kOperations.size(); ++i)
    line += " " + field(kOperations[i], m_byOperation[i]);
  return line + " " + field("other", m_other);
}

namespace {

// Compares as unsigned char to match strcmp's byte order; written by hand because strcmp is not
// constexpr.
constexpr bool ByteOrderLess(const char* a, const char* b) {
  for (; *a != 0 && *a == *b; ++a, ++b) {
  }
  return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
}

constexpr bool Sorted() {
  for (size_t i = 1; i < CallStats::kOperations.size(); ++i) {
    if (!ByteOrderLess(CallStats::kOperations[i - 1], CallStats::kOperations[i])) return false;
  }
  return true;
}
// Strict less-than also rejects duplicate entries, so a bad kOperations list fails the build.
static_assert(Sorted(), "CallStats::kOperations must be sorted for the binary search");

}  // namespace
