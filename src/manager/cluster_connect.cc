// Connecting by server or cluster name: which servers to try, in which
// order, how long each may take, and the demotion of those that failed.
#include <algorithm>
#include <chrono>

#include "call_budget.h"
#include "cluster_info.h"
#include "manager.h"
#include "messages.h"
#include "socket.h"
#include "trace.h"

namespace {

// The share of the call's budget that the next of `candidates` members
// left may use: what is left of the budget divided among them, so that a
// member that does not answer (frozen) cannot use up the call, and the
// last one gets all that remains. 0 (no share) outside a budget.
uint32_t MemberShareMs(size_t candidates) {
  if (!CallBudget::Active()) return 0;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(CallBudget::Deadline() -
                                                                          CallBudget::Clock::now())
                        .count();
  if (left <= 0) return 1;
  return static_cast<uint32_t>(
      std::max<long long>(left / static_cast<long long>(std::max<size_t>(candidates, 1)), 1));
}

}  // namespace

Status CNSClientManager::ConnectViaCluster(const SWCharString& target) {
  if (target.isEmpty()) return m_connected ? Status() : NotConnected();
  SISet<SWCharStringCI> tried;
  // The outcome when no candidate is known at all (a cluster that nothing
  // is known about).
  Status last(NS_ERR_NO_FACTORY);
  bool stopped = false;
  // Tries each member not yet tried until one connects.
  auto tryMembers = [&](const SIArray<SWCharStringCI>& members) REQUIRES(m_mutex) {
    for (size_t i = 0; i < members.size(); ++i) {
      const SWCharStringCI& name = members[i];
      if (StopRequested()) {
        stopped = true;
        return;
      }
      if (CallBudget::Expired()) return;
      if (tried.count(name) != 0) continue;
      // What is left is shared by this member and those after it still to
      // be tried. Members that failed come last: a live one shares only
      // with the live ones after it, so the last live member gets all that
      // remains, and the members that failed share what is left after it.
      const bool active = m_pClusterInfo->IsActive(name);
      size_t left = 0;
      for (size_t j = i; j < members.size(); ++j)
        if (tried.count(members[j]) == 0 && (!active || m_pClusterInfo->IsActive(members[j])))
          ++left;
      BudgetShare budget(MemberShareMs(left));
      last = DoConnectToZez(name);
      if (last.ok()) return;
      tried.insert(name);
    }
  };
  SIArray<SWCharStringCI> members;
  GetZEZClusterMembers(target, members, false);
  // A server named by the key comes first while it has not failed: members
  // hold their own bindings, and a caller that named a server expects it.
  if (!CAPSClusterCacheManager::IsClusterName(target) && !members.empty()) {
    // Compared by the addresses learnt for the key and the servers
    // reached: nothing is looked up here.
    auto named = std::find_if(members.begin(), members.end(), [&](const SWCharStringCI& m) {
      return m_hosts.SameServer(m, target, 6400);
    });
    if (named != members.end() && m_pClusterInfo->IsActive(*named))
      std::rotate(members.begin(), named, named + 1);
  }
  tryMembers(members);
  if (!m_connected && !stopped && tried.count(SWCharStringCI(target)) == 0 &&
      !CAPSClusterCacheManager::IsClusterName(target) && !CallBudget::Expired()) {
    last = DoConnectToZez(target);
    if (!last.ok()) tried.insert(SWCharStringCI(target));
  }
  if (!m_connected && !stopped) {
    const Status read = GetZEZClusterMembers(target, members, true);
    if (!read.ok()) last = read;
    tryMembers(members);
  }
  if (stopped) return Status::Stopped();
  InvalidateServers(tried, true);
  if (m_connected) return Status();
  return last.ok() ? NotConnected() : last;
}

Status CNSClientManager::GetZEZClusterMembers(const SWCharString& name,
                                              SIArray<SWCharStringCI>& members, bool refresh) {
  members.clear();
  if (!refresh) {
    m_pClusterInfo->GetMembers(members);
    return Status();
  }
  SWCharString clusterName, list;
  try {
    if (!m_clusterCache.GetCachedMembers(SWCharStringCI(name), clusterName, list)) {
      STRACE(1, NSCLIENT_SRC,
             "CNSClientManager::GetZEZClusterMembers(): no cluster info regarding %s is logged in "
             "registry.",
             name);
      return Status();
    }
  } catch (const MultiClusterException&) {
    STRACE(0, NSCLIENT_SRC,
           "CNSClientManager::GetZEZClusterMembers(): the name %1 matches more than one cluster",
           name);
    return Status(NS_ERR_NO_FACTORY, SResManager::LoadStringW(49964));
  }
  SISet<SWCharStringCI> learnt;
  SWCharString rest = list;
  while (!rest.isEmpty()) {
    const size_t separator = rest.find(u';');
    const SWCharString entry = SocksHelpers::UnquoteForRegistry(rest.left(separator));
    rest = separator == SWCharString::npos ? SWCharString() : rest.mid(separator + 1);
    if (entry.isEmpty()) continue;
    members.push_back(entry);
    learnt.insert(entry);
  }
  m_pClusterInfo->Update(clusterName, learnt);
  for (const SWCharStringCI& member : members) m_pClusterInfo->InvalidateZEZ(member, false);
  return Status();
}
