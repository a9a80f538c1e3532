// The connection driver: parses server keys, normalises host names and
// dispatches to the routine that obtains the root naming context.
#include "call_budget.h"
#include "cluster_info.h"
#include "clustercache.h"
#include "factorymgr.h"
#include "objectkey.h"
#include "remote.h"
#include "server_key.h"
#include "socket.h"
#include "trace.h"

SWCharString CNSClientManager::NormalisedServerKey(const SWCharString& key) {
  SWCharString host;
  int port = -1;
  if (!CSISocket::splitNamePort(key, host, port)) return key;
  // One lookup per host name and handle, waited for within the call's
  // budget; a name not resolved in time stays as it is.
  m_hosts.Learn(host, LookupDeadline());
  host = m_hosts.Canonical(host);
  if (port != -1) host = CSISocket::appendPort(host, port);
  return host.isEmpty() ? key : host;
}

namespace {

// A parsed, normalised key: what a target is compared by.
struct Target {
  SWCharStringCI proxyPart;
  uint32_t keyType = NSKEY_DEFAULT;
  SWCharStringCI serverKey;
};

bool ParseTarget(const SWCharString& key, Target& target) {
  SWCharStringCI proxyPart, name;
  uint32_t keyType = NSKEY_DEFAULT;
  if (!ParseServerKey(key, proxyPart, keyType, name) || name.isEmpty()) return false;
  target.proxyPart = proxyPart;
  target.keyType = keyType;
  target.serverKey = name;
  return true;
}

}  // namespace

bool CNSClientManager::IsCurrentTarget(const SWCharString& key) {
  if (key.isEmpty()) return true;
  if (!m_hasTarget) return false;
  Target parsed;
  if (!ParseTarget(key, parsed) || parsed.keyType != m_keyType ||
      parsed.proxyPart.compareNoCase(m_proxyPart) != 0)
    return false;
  if (parsed.serverKey.compareNoCase(m_serverKey) == 0) return true;
  // Keys are stored normalised: "LOCALHOST:1" and "zez:localhost:1" name
  // the same target as the stored key.
  return m_keyType == NSKEY_SERVER && !CAPSClusterCacheManager::IsClusterName(parsed.serverKey) &&
         NormalisedServerKey(parsed.serverKey).compareNoCase(m_serverKey) == 0;
}

Status CNSClientManager::DoConnection(const char16_t* serverKey) {
  const SWCharString key(serverKey);
  if (IsCurrentTarget(key)) {
    if (!m_hasTarget)
      return Status(NS_ERR_NOT_CONNECTED,
                    SWCharString(u"the handle has no server key; give one with NS_Reconnect: ") +
                        GetErrorMessage(NS_ERR_NOT_CONNECTED));
    if (m_connected) return Status();
  } else {
    const Status replaced = ReplaceTarget(key);
    if (!replaced.ok()) return replaced;
  }
  STRACE(1, NSCLIENT_SRC,
         "CNSClientManager::DoConnection(): connect to %1. Last successful connection to %2",
         m_serverKey, GetLastConnection());
  Status connected;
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
  if (connected.ok()) {
    STRACE(1, NSCLIENT_SRC, "CNSClientManager::DoConnection(): connected to %1.",
           GetLastConnection());
    NoteConnected();
    return connected;
  }
  PublishState();
  if (!connected.stopped())
    STRACE(0, NSCLIENT_SRC, "CNSClientManager::DoConnection(): no valid ZEZ available");
  return connected;
}

Status CNSClientManager::ReplaceTarget(const SWCharString& key) {
  Target parsed;
  // A key that names no target leaves the handle as it was.
  if (!ParseTarget(key, parsed)) {
    STRACE(0, NSCLIENT_SRC, "CNSClientManager::ReplaceTarget(): the key %1 names no server", key);
    return Status(NS_ERR_INVALID_NAME, SWCharString(u"the server key names no server: ") +
                                           GetErrorMessage(NS_ERR_INVALID_NAME));
  }
  // Leave the current server first: from now on nothing may land there.
  Disconnect();
  {
    std::lock_guard<std::mutex> status(m_statusMutex);
    m_lastConnection = SWCharString();
  }
  m_hasTarget = true;
  m_proxyPart = parsed.proxyPart;
  m_keyType = parsed.keyType;
  m_serverKey = parsed.serverKey;
  if (m_keyType == NSKEY_SERVER && !CAPSClusterCacheManager::IsClusterName(m_serverKey))
    m_serverKey = NormalisedServerKey(m_serverKey);
  m_pClusterInfo->Reset();
  return Status();
}

bool CNSClientManager::CheckConnection() {
  // A handle that lost its connection is not connected, however well its
  // old root context answers now.
  if (!m_connected) return false;
  CosNaming::NamingContext_ptr root = m_rootContext;
  try {
    if (!Remote(root, Origin::kRoot, [&] { return root->_non_existent(); })) return true;
  } catch (...) {
    // Judged by Remote: a lost server is already left.
  }
  if (m_connected) {
    STRACE(0, NSCLIENT_SRC,
           "CNSClientManager::CheckConnection(): the root context of %1 does not answer",
           m_serverKey);
    LoseConnection(
        Status(NS_ERR_NOT_CONNECTED, SWCharString(u"the root naming context does not answer: ") +
                                         GetErrorMessage(NS_ERR_NOT_CONNECTED)));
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

Status CNSClientManager::AdoptRootContext(CORBA::Object_ptr object, Origin origin) {
  if (!CORBA::is_nil(object)) {
    CosNaming::NamingContext_ptr root = NarrowContext(object, origin);
    CORBA::release(m_rootContext);
    m_rootContext = root;
    m_rootTimeoutMs = 0;
    // The server's endpoints, their host names resolved now, are what the
    // loss rule and a search tell its own references by.
    m_rootEndpoints = LearnEndpoints(m_rootContext);
    m_rootWireEndpoints = WireEndpoints(m_rootContext);
  }
  // The root must answer. When it does not, the code is 45 whatever the
  // reason, and the text tells the reason.
  SWCharString reason;
  CosNaming::NamingContext_ptr root = m_rootContext;
  try {
    m_connected =
        !CORBA::is_nil(root) && !Remote(root, Origin::kRoot, [&] { return root->_non_existent(); });
  } catch (const RemoteFailure& failure) {
    m_connected = false;
    reason = failure.status.text();
  }
  if (m_connected) return Status();
  SWCharString text = SWCharString(u"the root naming context is not valid: ") +
                      GetErrorMessage(NS_ERR_NOT_CONNECTED);
  if (!reason.isEmpty()) text += SWCharString(u" ") + reason;
  return Status(NS_ERR_NOT_CONNECTED, text);
}

Status CNSClientManager::GetDefaultNameService() {
  static const char* const kFunction = "CNSClientManager::GetDefaultNameService()";
  const char* step = "resolve initial name service reference";
  return Guarded(kFunction, step, [&]() REQUIRES(m_mutex) {
    if (CORBA::is_nil(m_orb)) throw CORBA::BAD_INV_ORDER();
    CORBA::Object_var object =
        m_orb->resolve_initial_references(NarrowOrQuestionMark(TEV_NameService).c_str());
    step = "narrow name service object";
    return AdoptRootContext(object, Origin::kRoot);
  });
}

Status CNSClientManager::GetNameServiceViaObjectKey(const SWCharString& key) {
  static const char* const kFunction = "CNSClientManager::GetNameServiceViaObjectKey()";
  const char* step = "name service string to object";
  return Guarded(kFunction, step, [&]() REQUIRES(m_mutex) {
    if (CORBA::is_nil(m_orb)) throw CORBA::BAD_INV_ORDER();
    CORBA::Object_var object =
        m_orb->string_to_object(NarrowOrQuestionMark(ObjectKeyToURI(key)).c_str());
    step = "narrow name service object";
    return AdoptRootContext(object, Origin::kRoot);
  });
}

Status CNSClientManager::GetRootContext(CosNaming::NamingContext_var& root) {
  if (!m_connected) return NotConnected();
  root = CosNaming::NamingContext::_duplicate(m_rootContext);
  return Status();
}

void CNSClientManager::Disconnect() {
  if (!m_connected && CORBA::is_nil(m_rootContext)) return;
  m_connected = false;
  CORBA::release(m_rootContext);
  m_rootContext = CosNaming::NamingContext::_nil();
  m_rootTimeoutMs = 0;
  m_rootEndpoints.clear();
  m_rootWireEndpoints.clear();
  PublishState();
}
