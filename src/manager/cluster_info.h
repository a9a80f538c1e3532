// ClusterInfo: the cluster a handle is connected to, with its active and
// inactive members in the order they are tried, mirrored into the cluster
// cache.
#ifndef NSCLIENT_MANAGER_CLUSTER_INFO_H
#define NSCLIENT_MANAGER_CLUSTER_INFO_H

#include <vector>

#include "clustercache.h"
#include "containers.h"
#include "manager.h"
#include "refcount.h"
#include "swstring.h"
#include "threads.h"

class CNSClientManager::ClusterInfo : public CRefCount {
 public:
  explicit ClusterInfo(CAPSClusterCacheManager* cachemgr);

  void Reset() EXCLUDES(m_lock);
  // Active members, then inactive ones; each group in the order of m_order,
  // where a member that failed last comes last.
  void GetMembers(SIArray<SWCharStringCI>& members) EXCLUDES(m_lock);
  void Update(const SWCharString& clusterName, const SISet<SWCharStringCI>& learnt)
      EXCLUDES(m_lock);
  // Demotes `name` to the inactive members and to the end of the order.
  void InvalidateZEZ(const SWCharString& name, bool persist) EXCLUDES(m_lock);
  void SaveToCache() EXCLUDES(m_lock);
  SWCharString GetClusterName() EXCLUDES(m_lock);
  bool IsActive(const SWCharString& name) EXCLUDES(m_lock);

 protected:
  ~ClusterInfo() override = default;

 private:
  void ResetLocked() REQUIRES(m_lock);
  void SaveLocked() REQUIRES(m_lock);
  void MoveToEnd(const SWCharStringCI& name) REQUIRES(m_lock);

  Mutex m_lock;
  SWCharString m_clusterName GUARDED_BY(m_lock);
  SISet<SWCharStringCI> m_ActiveMembers GUARDED_BY(m_lock);
  SISet<SWCharStringCI> m_InactiveMembers GUARDED_BY(m_lock);
  std::vector<SWCharStringCI> m_order GUARDED_BY(m_lock);
  CAPSClusterCacheManager* const m_cacheMgr;
};

#endif
