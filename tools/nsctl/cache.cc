// Reading the cluster cache (CAPSClusterCacheManager, platform layer).
#include "cache.h"

#include "clustercache.h"
#include "clustercache_text.h"

namespace nsctl {

// The path is filled in every case. An empty name, a name copyFrom refuses, no cached entry, or a
// MultiClusterException each return it with no members. Members are converted to UTF-8 in the
// order SplitMemberList gives them.
CachedCluster ReadClusterCache(const std::string& clusterName) {
  CAPSClusterCacheManager cache;
  CachedCluster result;
  result.path = cache.path();
  if (clusterName.empty()) return result;
  SWCharString wideName, name, list;
  if (!wideName.copyFrom(clusterName)) return result;
  try {
    if (!cache.GetCachedMembers(SWCharStringCI(wideName), name, list)) return result;
  } catch (const MultiClusterException&) {
    return result;
  }
  for (const SWCharString& member : SplitMemberList(list))
    result.members.push_back(member.toUtf8());
  return result;
}

}  // namespace nsctl
