// The library's cluster cache as status shows it: the file's path and the
// members it holds for a cluster. Read through the platform layer, so that
// path rules and file format are the library's own.
#ifndef NSCTL_CACHE_H
#define NSCTL_CACHE_H

#include <string>
#include <vector>

namespace nsctl {

struct CachedCluster {
  std::string path;                  // the cache file
  std::vector<std::string> members;  // empty when the cache holds nothing for it
};

CachedCluster ReadClusterCache(const std::string& clusterName);

}  // namespace nsctl

#endif
