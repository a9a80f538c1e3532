// Counters of what nsserver serves: connections accepted, requests by
// operation name and exceptions sent, kept in atomics and fed by omniORB
// server interceptors. One process-wide instance; formatting a line of
// the current totals is all a reader needs.
#ifndef NSSERVER_CALL_STATS_H
#define NSSERVER_CALL_STATS_H

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class CallStats {
 public:
  // Operations counted under their own name (in byte order, for the
  // lookup); every other one is "other".
  static constexpr std::array<const char*, 27> kOperations = {
      "_is_a",        "_non_existent",    "add_client",      "bind",
      "bind_context", "bind_new_context", "currentConnects", "destroy",
      "getServices",  "getVersion",       "isServerReady",   "list",
      "list_all",     "list_detailed",    "newService",      "newServiceEx",
      "newServices",  "newServicesEx",    "new_context",     "next_n",
      "next_one",     "rebind",           "rebind_context",  "remove_client",
      "rename",       "resolve",          "unbind"};

  static CallStats& Instance();

  // Adds the interceptors that feed the counters to the ORB's interceptor
  // lists. Call once, after ORB_init and before the POA manager is
  // activated.
  void InstallInterceptors();

  void CountAccept() { m_accepts.fetch_add(1, std::memory_order_relaxed); }
  void CountRequest(const char* operation);
  void CountException() { m_exceptions.fetch_add(1, std::memory_order_relaxed); }

  // "accepts=N requests=N exceptions=N <op>=N ... other=N": the totals
  // since the process started, every operation of kOperations included.
  std::string Line() const;

 private:
  CallStats() = default;

  std::atomic<uint64_t> m_accepts{0};
  std::atomic<uint64_t> m_requests{0};
  std::atomic<uint64_t> m_exceptions{0};
  std::array<std::atomic<uint64_t>, kOperations.size()> m_byOperation{};
  std::atomic<uint64_t> m_other{0};
};

#endif
