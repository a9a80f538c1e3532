// Connecting by server or cluster name: which servers to try, in which
// order, and the demotion of those that failed.
#include "call_budget.h"
#include "cluster_info.h"
#include "manager.h"
#include "messages.h"
#include "socket.h"
#include "trace.h"

namespace {

// Tries each member not yet tried until one connects.
void TryMembers(CNSClientManager& m, const SIArray<SWCharStringCI>& members,
                SISet<SWCharStringCI>& tried) {
  for (const SWCharStringCI& name : members) {
    // A terminating handle or a spent call budget tries no further member.
    if (m.m_stopping || CallBudget::Expired()) return;
    if (tried.count(name) != 0) continue;
    if (m.DoConnectToZez(name)) return;
    tried.insert(name);
  }
}

}  // namespace

bool CNSClientManager::ConnectViaCluster(const SWCharString& target) {
  ManagerLock lock(m_mutex);
  SISet<SWCharStringCI> tried;
  if (target.isEmpty()) return IsConnected();
  SIArray<SWCharStringCI> members;
  GetZEZClusterMembers(target, members, false);
  TryMembers(*this, members, tried);
  if (!IsConnected() && tried.count(SWCharStringCI(target)) == 0 &&
      !CAPSClusterCacheManager::IsClusterName(target)) {
    if (!DoConnectToZez(target)) tried.insert(SWCharStringCI(target));
  }
  if (!IsConnected()) {
    GetZEZClusterMembers(target, members, true);
    TryMembers(*this, members, tried);
  }
  InvalidateServers(tried, true);
  // No candidate at all (a cluster that nothing is known about): say so in
  // the error record rather than failing with code 0.
  if (!IsConnected() && tried.empty() && GetLastErrorCode() == NS_OK)
    SetError(NS_ERR_NO_FACTORY);
  return IsConnected();
}

void CNSClientManager::GetZEZClusterMembers(const SWCharString& name,
                                            SIArray<SWCharStringCI>& members, bool refresh) {
  ManagerLock lock(m_mutex);
  members.clear();
  if (m_pClusterInfo == nullptr) return;
  if (!refresh) {
    m_pClusterInfo->GetMembers(members);
    return;
  }
  SWCharString clusterName, list;
  try {
    if (!m_clusterCache.GetCachedMembers(SWCharStringCI(name), clusterName, list)) {
      STRACE(1, NSCLIENT_SRC,
             "CNSClientManager::GetZEZClusterMembers(): no cluster info regarding %s is logged in "
             "registry.",
             name);
      return;
    }
  } catch (const MultiClusterException&) {
    SetError(NS_ERR_NO_FACTORY, SResManager::LoadStringW(49964));
    SOFT_ASSERT(false, NSCLIENT_SRC, "false",
                "The input aps name matches more than one cluster in registry");
    return;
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
}
