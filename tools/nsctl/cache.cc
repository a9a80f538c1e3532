// Reading the cluster cache (CAPSClusterCacheManager, platform layer).
#include "cache.h"

#include "clustercache.h"
#include "socket.h"

namespace nsctl {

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
  const std::u16string& text = list.str();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u';', start);
    if (end == std::u16string::npos) end = text.size();
    const SWCharString member =
        SocksHelpers::UnquoteForRegistry(SWCharString(text.substr(start, end - start)));
    if (!member.isEmpty()) result.members.push_back(member.toUtf8());
    start = end + 1;
  }
  return result;
}

}  // namespace nsctl
