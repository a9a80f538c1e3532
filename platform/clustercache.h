// CAPSClusterCacheManager: the on-disk cache of cluster members.
//
// One UTF-8 file: the line "# nsclient cluster cache 1", then one line per
// cluster: the cluster name (as given, normally "@name", quoted with
// SocksHelpers::QuoteForRegistry), a tab and the ";"-separated list of its
// members, each quoted with SocksHelpers::QuoteForRegistry (the text:
// clustercache_text.h). The file lives
// at $NSCLIENT_CLUSTER_CACHE, or $XDG_CACHE_HOME/nsclient/clusters, or
// ~/.cache/nsclient/clusters (the path is fixed when the manager is
// built). Several processes may read and write it at once: a writer holds
// an exclusive flock on "<file>.lock", re-reads the file, writes the new
// content to a temporary file in the same directory and renames it over
// the cache; readers take no lock and always see one whole version. Files
// are created with mode 0600, missing directories with 0700. A damaged
// file (bad header, a line without a tab, a cluster name that is empty once
// unquoted, invalid UTF-8, no final newline) or a missing one reads as
// empty (with a trace); the next update replaces a damaged file.
#ifndef NSCLIENT_PLATFORM_CLUSTERCACHE_H
#define NSCLIENT_PLATFORM_CLUSTERCACHE_H

#include <set>
#include <stdexcept>
#include <string>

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
  static void ClusterSetToList(const std::set<SWCharStringCI>& members, SWCharString& list);

  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

#endif
