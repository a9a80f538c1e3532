// ManagerTestAccess: what the manager tests look at inside a manager, each
// under the handle's lock as the manager itself would.
#ifndef NSCLIENT_TESTS_MANAGER_ACCESS_H
#define NSCLIENT_TESTS_MANAGER_ACCESS_H

#include "manager.h"

struct ManagerTestAccess {
  // The tree's entries now (none after Term).
  static std::vector<NamesEntry> Entries(CNSClientManager& m) {
    TimedMutexLock lock(m.m_mutex);
    return m.m_namesObjTree != nullptr ? m.m_namesObjTree->Entries() : std::vector<NamesEntry>();
  }
  static size_t TreeNodes(CNSClientManager& m) {
    TimedMutexLock lock(m.m_mutex);
    return m.m_namesObjTree != nullptr ? m.m_namesObjTree->NodeCount() : 0;
  }
  static bool Connected(CNSClientManager& m) { return m.Connected(); }
  static Status CheckAllObjects(CNSClientManager& m) { return m.CheckAllObjects(); }
  static Status ReregisterAll(CNSClientManager& m) { return m.ReregisterAll(false); }
  static Status QueryClusterServers(CNSClientManager& m, SWCharString& cluster) {
    TimedMutexLock lock(m.m_mutex);
    bool found = false;
    const Status status = m.QueryClusterServers(cluster, found);
    return status.ok() && !found ? Status(NS_ERR_NOT_FOUND) : status;
  }
  static uint32_t KeyType(CNSClientManager& m) {
    TimedMutexLock lock(m.m_mutex);
    return m.m_keyType;
  }
  static SWCharString ServerKey(CNSClientManager& m) {
    TimedMutexLock lock(m.m_mutex);
    return m.m_serverKey;
  }
};

#endif
