// ClusterInfo: the cluster a handle is connected to, with its active and
// inactive members, mirrored into the cluster cache.
#ifndef NSCLIENT_MANAGER_CLUSTER_INFO_H
#define NSCLIENT_MANAGER_CLUSTER_INFO_H

#include "clustercache.h"
#include "containers.h"
#include "manager.h"
#include "refcount.h"
#include "swstring.h"
#include "threads.h"

class CNSClientManager::ClusterInfo : public CRefCount {
 public:
  explicit ClusterInfo(CAPSClusterCacheManager* cachemgr);

  void Reset();
  // Active members in order, then inactive members in order.
  void GetMembers(SIArray<SWCharStringCI>& members);
  void Update(const SWCharString& clusterName, const SISet<SWCharStringCI>& learnt);
  void InvalidateZEZ(const SWCharString& name, bool persist);
  void SaveToCache();
  SWCharString GetClusterName();

  SWCharString m_clusterName;
  SISet<SWCharStringCI> m_ActiveMembers;
  SISet<SWCharStringCI> m_InactiveMembers;
  CAPSClusterCacheManager* m_cacheMgr;
  CS_Wrapper m_lock;

 protected:
  ~ClusterInfo() override = default;
};

#endif
