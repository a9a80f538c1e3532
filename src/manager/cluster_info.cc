// ClusterInfo: the cluster record of a handle, its active and inactive
// members and their persistence in the cluster cache; and the manager's
// members that demote servers.
#include "cluster_info.h"

#include <algorithm>
#include <iterator>

#include "trace.h"

using MemberSet = SISet<SWCharStringCI>;

CNSClientManager::ClusterInfo::ClusterInfo(CAPSClusterCacheManager* cachemgr)
    : m_cacheMgr(cachemgr) {}

void CNSClientManager::ClusterInfo::Reset() {
  MutexLock lock(m_lock);
  ResetLocked();
}

void CNSClientManager::ClusterInfo::ResetLocked() {
  m_clusterName = SWCharString();
  m_ActiveMembers.clear();
  m_InactiveMembers.clear();
  m_order.clear();
}

void CNSClientManager::ClusterInfo::MoveToEnd(const SWCharStringCI& name) {
  auto known = std::find_if(m_order.begin(), m_order.end(),
                            [&](const SWCharStringCI& m) { return m.compareNoCase(name) == 0; });
  if (known != m_order.end()) m_order.erase(known);
  m_order.push_back(name);
}

void CNSClientManager::ClusterInfo::GetMembers(SIArray<SWCharStringCI>& members) {
  MutexLock lock(m_lock);
  members.clear();
  for (const SWCharStringCI& name : m_order)
    if (m_ActiveMembers.count(name) != 0) members.push_back(name);
  for (const SWCharStringCI& name : m_order)
    if (m_InactiveMembers.count(name) != 0) members.push_back(name);
}

SWCharString CNSClientManager::ClusterInfo::GetClusterName() {
  MutexLock lock(m_lock);
  return m_clusterName;
}

bool CNSClientManager::ClusterInfo::IsActive(const SWCharString& name) {
  MutexLock lock(m_lock);
  return m_ActiveMembers.count(SWCharStringCI(name)) != 0;
}

void CNSClientManager::ClusterInfo::Update(const SWCharString& clusterName,
                                           const MemberSet& learnt) {
  MutexLock lock(m_lock);
  if (clusterName.compareNoCase(m_clusterName) != 0) ResetLocked();
  m_clusterName = clusterName;
  // New members join the order, in the order learnt, in front of the
  // members that failed. (A loop, not a lambda: the thread-safety analysis
  // does not follow the lock into a lambda.)
  for (const SWCharStringCI& name : learnt) {
    if (std::any_of(m_order.begin(), m_order.end(),
                    [&](const SWCharStringCI& m) { return m.compareNoCase(name) == 0; }))
      continue;
    auto firstFailed = m_order.begin();
    while (firstFailed != m_order.end() && m_InactiveMembers.count(*firstFailed) == 0)
      ++firstFailed;
    m_order.insert(firstFailed, name);
  }
  MemberSet difference;
  std::set_symmetric_difference(m_ActiveMembers.begin(), m_ActiveMembers.end(), learnt.begin(),
                                learnt.end(), std::inserter(difference, difference.end()));
  if (difference.empty()) return;
  for (const SWCharStringCI& name : difference) {
    if (learnt.count(name) != 0)
      m_InactiveMembers.erase(name);
    else
      m_InactiveMembers.insert(name);
  }
  m_ActiveMembers = learnt;
  SaveLocked();
}

void CNSClientManager::ClusterInfo::InvalidateZEZ(const SWCharString& name, bool persist) {
  MutexLock lock(m_lock);
  STRACE(2, NSCLIENT_SRC,
         "CNSClientManager::ClusterInfo::InvalidateZEZ(): Removing ZEZ %1 from m_ActiveMembers and "
         "adding to m_InactiveMembers",
         name);
  if (name.isEmpty()) return;
  auto active = m_ActiveMembers.find(name);
  if (active != m_ActiveMembers.end()) {
    m_ActiveMembers.erase(active);
    m_InactiveMembers.insert(name);
  }
  MoveToEnd(name);
  if (persist) SaveLocked();
}

void CNSClientManager::ClusterInfo::SaveToCache() {
  MutexLock lock(m_lock);
  SaveLocked();
}

void CNSClientManager::ClusterInfo::SaveLocked() {
  // A record that names no cluster has nothing to persist. With no active
  // member left (every member failed) the cache keeps the last members it
  // knew, so that the cluster can be found again once any of them is back.
  if (m_clusterName.isEmpty() || m_ActiveMembers.empty()) return;
  SWCharString list;
  CAPSClusterCacheManager::ClusterSetToList(m_ActiveMembers, list);
  m_cacheMgr->UpdateCache(m_clusterName, list, true);
}

void CNSClientManager::InvalidateServer(const SWCharString& serverName, bool persist) {
  m_factories.erase(SWCharStringCI(serverName));
  m_pClusterInfo->InvalidateZEZ(serverName, persist);
}

void CNSClientManager::InvalidateServers(const MemberSet& names, bool save) {
  for (const SWCharStringCI& name : names) InvalidateServer(name, false);
  if (save) m_pClusterInfo->SaveToCache();
}

SWCharString CNSClientManager::GetClusterName() { return m_pClusterInfo->GetClusterName(); }
