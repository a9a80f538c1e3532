// Connecting by server or cluster name.
#include "cluster_info.h"
#include "manager.h"
#include "trace.h"

bool CNSClientManager::ConnectViaCluster(const SWCharString& target) {
  ManagerLock lock(m_mutex);
  // Reaching servers through their factories is not available yet: say so
  // in the error record instead of failing silently.
  SetError(NSERR_NO_FACTORY,
           SWCharString(u"connecting by server or cluster name is not supported yet: ") + target);
  return m_connected;
}
