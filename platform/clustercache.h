// CAPSClusterCacheManager: the on-disk cache of cluster members.
//
// One file holds one line per cluster: the cluster name, a tab and the
// ";"-separated list of its members, each quoted with
// SocksHelpers::QuoteForRegistry. The file lives at $NSCLIENT_CLUSTER_CACHE,
// or $XDG_CACHE_HOME/nsclient/clusters, or ~/.cache/nsclient/clusters. It is
// written with owner-only permissions under a lock, through a temporary
// file that replaces it atomically. A damaged or missing file reads as
// empty (with a trace).
#ifndef NSCLIENT_PLATFORM_CLUSTERCACHE_H
#define NSCLIENT_PLATFORM_CLUSTERCACHE_H

#include <stdexcept>
#include <string>

#include "containers.h"
#include "swstring.h"

// A server name that belongs to more than one cached cluster.
class MultiClusterException : public std::runtime_error {
 public:
  MultiClusterException() : std::runtime_error("name matches more than one cluster") {}
};

class CAPSClusterCacheManager {
 public:
  CAPSClusterCacheManager();
  // A cache kept in a given file (tests, tools).
  explicit CAPSClusterCacheManager(std::string path);

  // True exactly for a text that starts with "@".
  static bool IsClusterName(const SWCharString& name);
  // For a cluster name: that cluster's entry. For a server name: the one
  // cached cluster that lists it (ignoring case). False when nothing is
  // known; throws MultiClusterException when several clusters list it.
  bool GetCachedMembers(const SWCharStringCI& name, SWCharString& clusterName,
                        SWCharString& memberList);
  // Records the member list of a cluster (replacing its entry; an empty
  // list removes it). False when the file cannot be written.
  bool UpdateCache(const SWCharString& clusterName, const SWCharString& memberList, bool flush);
  // Joins member names into a quoted ";"-separated list.
  static void ClusterSetToList(const SISet<SWCharStringCI>& members, SWCharString& list);

  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

#endif
