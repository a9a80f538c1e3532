// Disconnecting and the name of the server a handle is connected to.
#include "cluster_info.h"
#include "manager.h"

void CNSClientManager::Disconnect() {
  ManagerLock lock(m_mutex);
  if (!m_connected) return;
  m_connected = false;
  CORBA::release(m_rootContext);
  m_rootContext = CosNaming::NamingContext::_nil();
  InvalidateServer(m_lastConnection, false);
}

SWCharString CNSClientManager::GetLastConnection() {
  ManagerLock lock(m_mutex);
  return m_lastConnection;
}

bool CNSClientManager::VerifyConnection(const SWCharString& name) {
  ManagerLock lock(m_mutex);
  // Finding the registered servers of a connection comes with connecting
  // by server name; until then a connection has nothing to verify.
  return !name.isEmpty();
}
