// The connection driver: parses server keys, normalises host names and
// dispatches to the routine that obtains the root naming context.
#include "cluster_info.h"
#include "clustercache.h"
#include "factorymgr.h"
#include "manager.h"
#include "objectkey.h"
#include "server_key.h"
#include "socket.h"
#include "trace.h"

bool CNSClientManager::ParseServerKey(const SWCharString& key, SWCharStringCI& proxyPart,
                                      uint32_t& keyType, SWCharStringCI& target) {
  return ::ParseServerKey(key, proxyPart, keyType, target);
}

void CNSClientManager::NormaliseServerKey() {
  SWCharString host;
  int port = -1;
  const bool rc = CSISocket::splitNamePort(m_serverKey, host, port);
  SOFT_ASSERT(rc, NSCLIENT_SRC, "rc");
  CSISocket::getcanonicalname(host, host);
  if (port != -1) host = CSISocket::appendPort(host, port);
  if (!host.isEmpty()) m_serverKey = host;
}

bool CNSClientManager::IsConnected() {
  ManagerLock lock(m_mutex);
  return m_connected;
}

bool CNSClientManager::IsCurrentTarget(const SWCharString& key) {
  ManagerLock lock(m_mutex);
  return key.isEmpty() || key == SocksHelpers::MakeURI(m_proxyPart, m_serverKey);
}

bool CNSClientManager::DoConnection(const char16_t* serverKey) {
  ManagerLock lock(m_mutex);
  const SWCharString key(serverKey);
  if (IsCurrentTarget(key)) {
    if (m_connected) return true;
  } else if (!ReplaceTarget(key)) {
    return false;
  }
  STRACE(1, NSCLIENT_SRC, "NSCLIENT: Do connection to %1.  Last successful connection to %2",
         m_serverKey, m_lastConnection);
  bool connected;
  switch (m_keyType) {
    case NSKEY_DEFAULT:
      connected = GetDefaultNameService();
      break;
    case NSKEY_SERVER:
      connected = ConnectViaCluster(m_serverKey);
      break;
    default:
      connected = GetNameServiceViaObjectKey(m_serverKey);
      break;
  }
  if (connected) {
    STRACE(1, NSCLIENT_SRC, "NSCLIENT: successfully connected to %1.  ", m_lastConnection);
  } else {
    STRACE(0, NSCLIENT_SRC, "NSCLIENT: no valid ZEZ available to connect to");
  }
  return connected;
}

bool CNSClientManager::ReplaceTarget(const SWCharString& key) {
  ManagerLock lock(m_mutex);
  SWCharStringCI proxyPart, target;
  uint32_t keyType = NSKEY_DEFAULT;
  // A key that names no target leaves the handle as it was.
  if (!ParseServerKey(key, proxyPart, keyType, target) || target.isEmpty()) {
    STRACE(0, NSCLIENT_SRC, "NSCLIENT: the server key %1 names no server", key);
    SetError(NS_ERR_INVALID_NAME, SWCharString(u"the server key names no server: ") +
                                     GetErrorMessage(NS_ERR_INVALID_NAME));
    return false;
  }
  // Leave the current server first: from now on nothing may land there.
  Disconnect();
  {
    std::lock_guard<std::mutex> status(m_statusMutex);
    m_lastConnection = SWCharString();
  }
  m_proxyPart = proxyPart;
  m_keyType = keyType;
  m_serverKey = target;
  if (m_keyType == NSKEY_SERVER && !CAPSClusterCacheManager::IsClusterName(key))
    NormaliseServerKey();
  if (m_pClusterInfo != nullptr) m_pClusterInfo->Reset();
  return true;
}

bool CNSClientManager::CheckConnection() {
  ManagerLock lock(m_mutex);
  // A handle that lost its connection is not connected, however well its
  // old root context answers now.
  if (!m_connected) return false;
  if (VerifyNameService()) return true;
  if (m_connected) {
    STRACE(0, NSCLIENT_SRC, "NSCLIENT: the root context of %1 does not answer", m_serverKey);
    LoseConnection();
  }
  return false;
}

namespace {

// Narrow text for the ORB; "?" when the text cannot be converted.
std::string NarrowOrQuestionMark(const SWCharString& text) {
  std::string narrow;
  return text.copyTo(narrow) ? narrow : std::string("?");
}

}  // namespace

void CNSClientManager::AdoptRootContext(CORBA::Object_ptr object, const char*& step) {
  ManagerLock lock(m_mutex);
  if (!CORBA::is_nil(object)) {
    step = "narrow name service object";
    CosNaming::NamingContext_ptr root = NarrowContext(object);
    CORBA::release(m_rootContext);
    m_rootContext = root;
    m_rootTimeoutMs = 0;
  }
  m_connected = CheckValidity(m_rootContext);
  // A server that could not be reached keeps the error that says so (a
  // refused connection stays code 31); code 45 is for a root context that
  // answered that it does not exist, or none at all.
  if (!m_connected && GetLastErrorCode() == NS_OK) SetError(NS_ERR_NOT_CONNECTED);
}

bool CNSClientManager::GetDefaultNameService() {
  static const char* const kFunction = "CNSClientManager::GetDefaultNameService()";
  ManagerLock lock(m_mutex);
  ClearError();
  const char* step = "resolve initial name service reference";
  Recorded(kFunction, step, [&] {
    if (CORBA::is_nil(m_orb)) throw CORBA::BAD_INV_ORDER();
    CORBA::Object_var object =
        m_orb->resolve_initial_references(NarrowOrQuestionMark(TEV_NameService).c_str());
    AdoptRootContext(object, step);
  });
  return m_connected;
}

bool CNSClientManager::GetNameServiceViaObjectKey(const SWCharString& key) {
  static const char* const kFunction = "CNSClientManager::GetNameServiceViaObjectKey()";
  ManagerLock lock(m_mutex);
  ClearError();
  const char* step = "name service string to object";
  Recorded(kFunction, step, [&] {
    if (CORBA::is_nil(m_orb)) throw CORBA::BAD_INV_ORDER();
    CORBA::Object_var object =
        m_orb->string_to_object(NarrowOrQuestionMark(ObjectKeyToURI(key)).c_str());
    AdoptRootContext(object, step);
  });
  return m_connected;
}
