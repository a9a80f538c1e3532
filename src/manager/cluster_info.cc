// ClusterInfo: the cluster record of a handle, its active and inactive
// members and their persistence in the cluster cache; and the manager's
// members that demote servers.
#include "cluster_info.h"

#include <algorithm>
#include <iterator>

#include "trace.h"

using MemberSet = SISet<SWCharStringCI>;

CNSClientManager::ClusterInfo::ClusterInfo(CAPSClusterCacheManager* cachemgr)
    : m_cacheMgr(cachemgr) {
  SOFT_ASSERT(cachemgr != nullptr, "export/iface/cosnaming/nsclient", "cachemgr != NULL");
}

void CNSClientManager::ClusterInfo::Reset() {
  ManagerLock lock(m_lock);
  m_clusterName = SWCharString();
  m_ActiveMembers.clear();
  m_InactiveMembers.clear();
}

void CNSClientManager::ClusterInfo::GetMembers(SIArray<SWCharStringCI>& members) {
  ManagerLock lock(m_lock);
  members.clear();
  members.reserve(m_ActiveMembers.size() + m_InactiveMembers.size());
  members.insert(members.end(), m_ActiveMembers.begin(), m_ActiveMembers.end());
  members.insert(members.end(), m_InactiveMembers.begin(), m_InactiveMembers.end());
}

SWCharString CNSClientManager::ClusterInfo::GetClusterName() {
  ManagerLock lock(m_lock);
  return m_clusterName;
}

void CNSClientManager::ClusterInfo::Update(const SWCharString& clusterName,
                                           const MemberSet& learnt) {
  ManagerLock lock(m_lock);
  if (clusterName.compareNoCase(m_clusterName) != 0) Reset();
  m_clusterName = clusterName;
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
  SaveToCache();
}

void CNSClientManager::ClusterInfo::InvalidateZEZ(const SWCharString& name, bool persist) {
  ManagerLock lock(m_lock);
  STRACE(2, NSCLIENT_SRC,
         "CNSClientManager::ClusterInfo::InvalidateZEZ: Removing ZEZ %1 from m_ActiveMembers and "
         "adding to m_InactiveMembers",
         name);
  auto active = m_ActiveMembers.find(name);
  if (active != m_ActiveMembers.end()) {
    m_ActiveMembers.erase(active);
    m_InactiveMembers.insert(name);
  }
  if (persist) SaveToCache();
}

void CNSClientManager::ClusterInfo::SaveToCache() {
  ManagerLock lock(m_lock);
  // A record that names no cluster has nothing to persist. With no active
  // member left (every member failed) the cache keeps the last members it
  // knew, so that the cluster can be found again once any of them is back.
  if (m_clusterName.isEmpty() || m_ActiveMembers.empty()) return;
  SWCharString list;
  CAPSClusterCacheManager::ClusterSetToList(m_ActiveMembers, list);
  if (m_cacheMgr != nullptr) {
    m_cacheMgr->UpdateCache(m_clusterName, list, true);
  } else {
    CAPSClusterCacheManager temporary;
    temporary.UpdateCache(m_clusterName, list, true);
  }
}

void CNSClientManager::InvalidateServer(const SWCharString& serverName, bool persist) {
  ManagerLock lock(m_mutex);
  m_factories.erase(SWCharStringCI(serverName));
  if (m_pClusterInfo != nullptr) m_pClusterInfo->InvalidateZEZ(serverName, persist);
}

void CNSClientManager::InvalidateServers(const MemberSet& names, bool save) {
  ManagerLock lock(m_mutex);
  for (const SWCharStringCI& name : names) InvalidateServer(name, false);
  if (save && m_pClusterInfo != nullptr) m_pClusterInfo->SaveToCache();
}

SWCharString CNSClientManager::GetClusterName() {
  return m_pClusterInfo != nullptr ? m_pClusterInfo->GetClusterName() : SWCharString();
}
