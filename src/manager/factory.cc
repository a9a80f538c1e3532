// Connecting to one management server through its factory object, and
// verifying a connection against the servers registered in it.
#include <memory>

#include "call_budget.h"
#include "cluster_info.h"
#include "clustercache.h"
#include "corbaext.h"
#include "factorymgr.h"
#include "manager.h"
#include "messages.h"
#include "serverid.h"
#include "socket.h"
#include "trace.h"

bool CNSClientManager::DoConnectToZez(const SWCharString& name) {
  static const char* const kFunction = "CNSClientManager::DoConnectToZez()";
  ManagerLock lock(m_mutex);
  if (name.isEmpty() || CAPSClusterCacheManager::IsClusterName(name)) return false;
  ClearError();
  ImplServ::TEVSFactory_var factory;
  const char* step = "get ZEZ factory";
  Recorded(kFunction, step, [&] {
    GetZEZFactory(factory.out(), &name);
    if (CORBA::is_nil(factory)) {
      SetError(NS_ERR_NO_FACTORY);
      STRACE(0, NSCLIENT_SRC,
             "CNSClientManager::DoConnectToZez(): failed to retrieve aps factory handle from aps "
             "%s.",
             name);
      return;
    }
    step = "get name service";
    Bound(factory);
    CORBA::WString_var serviceType = ToCorbaWString(TEV_NameService);
    CORBA::WString_var noArguments = ToCorbaWString(SWCharString());
    CORBA::Object_var service = factory->newService(serviceType, noArguments);
    AdoptRootContext(service, step);
  });
  // Without a factory there is nothing new to verify.
  if (CORBA::is_nil(factory) && GetLastErrorCode() == NS_ERR_NO_FACTORY) return false;
  if (m_stopping) return false;
  if (m_connected) VerifyConnection(name);
  return m_connected;
}

void CNSClientManager::GetZEZFactory(ImplServ::TEVSFactory_out factory, const SWCharString* name) {
  ManagerLock lock(m_mutex);
  factory = ImplServ::TEVSFactory::_nil();
  if (name == nullptr) return;
  auto known = m_factories.find(SWCharStringCI(*name));
  if (known != m_factories.end() && CheckValidity(known->second)) {
    factory = ImplServ::TEVSFactory::_duplicate(known->second);
    return;
  }
  SWCharString host;
  int port = -1;
  const bool rc = CSISocket::splitNamePort(*name, host, port);
  SOFT_ASSERT(rc, NSCLIENT_SRC, "rc");
  SWCharString proxyPart, address;
  SocksHelpers::SplitURI(*name, proxyPart, address);
  if (proxyPart.isEmpty()) proxyPart = m_proxyPart;
  HostPort where;
  where.host = SocksHelpers::MakeURI(proxyPart, host);
  const int resolvedPort = port != -1 ? port : CSISocket::getportbyname(ZEZ_ServiceName, 6400);
  if (resolvedPort == 0) {
    STRACE(
        0, NSCLIENT_SRC,
        "CNSClientManager::GetZEZFactory: cannot find info-aps port number in the service file!");
    SLog(0, 14, 33000, {SResManager::LoadStringW(48104)});
    SOFT_ASSERT(false, NSCLIENT_SRC, "false");
    return;
  }
  where.port = static_cast<uint16_t>(resolvedPort);
  if (CORBA::is_nil(m_orb)) {
    SOFT_ASSERT(false, NSCLIENT_SRC, "!CORBA_is_nil( m_orb )");
    return;
  }
  ImplServ::TEVSFactory_var resolved;
  if (TEVSSimpleFactoryMgr::ResolveSocket(where, TEV_ZEZServer, m_orb, resolved.out(),
                                          CallBudget::RemoteTimeoutMs(m_settings.callTimeoutMs)))
    factory = resolved._retn();
}

bool CNSClientManager::QueryClusterServers(SWCharString& clusterName) {
  ManagerLock lock(m_mutex);
  STEVServerIDString serverPath = STEVServerIDString::ForServerKind(TEV_ZEZServer);
  serverPath.addNextName(u"%", false);
  const NamePath key(serverPath.text(), TEV_ZEZServer);
  CosNaming::NamingContext_var root = GetRootContext();
  if (CORBA::is_nil(root)) return false;
  // The registrations are direct children of the server-ID path: one
  // wildcard listing of that context finds them all.
  ResultList* found = nullptr;
  if (!FirstPassSearch(root._retn(), key, found)) {
    STRACE(1, NSCLIENT_SRC, "CNSClientManager::VerifyConnection() : search fails(%d) - %s",
           GetLastErrorCode(), GetLastErrorText());
  }
  std::unique_ptr<ResultList> results(found);
  if (!results || results->empty()) {
    STRACE(1, NSCLIENT_SRC,
           "CNSClientManager::VerifyConnection() : Failed to query for APSs.  Empty cluster list "
           "returned.");
    return false;
  }
  m_factories.clear();
  bool first = true;
  for (const Naming_Context_Info& result : *results) {
    const STEVServerIDString serverId{SWCharString(result.id)};
    SWCharString machineName;
    SIDPosition machinePosition;
    serverId.getMachineName(machineName, machinePosition);
    ImplServ::TEVSFactory_var factory;
    try {
      Bound(result.object);
      factory = ImplServ::TEVSFactory::_narrow(result.object);
    } catch (const CORBA::SystemException& ex) {
      STRACE(1, NSCLIENT_SRC, "Warning: Factory::_narrow, CORBA_SystemException ");
      STRACE(1, NSCLIENT_SRC, "%1", GenericClientException(ex).get_Reason());
    }
    if (!CORBA::is_nil(factory))
      m_factories[SWCharStringCI(machineName)] = factory._retn();
    else
      STRACE(1, NSCLIENT_SRC, "SIWarning: there is probably a mismatch in the idl");
    if (first) {
      first = false;
      const SIDPosition fifth = serverId.getNthNamePosition(5);
      if (fifth.isValid() && fifth != machinePosition &&
          machinePosition.getCharIndex() > fifth.getCharIndex()) {
        clusterName = SWCharString(u"@") +
                      serverId.mid(fifth.getCharIndex(),
                                   machinePosition.getCharIndex() - fifth.getCharIndex() - 1);
      }
    }
  }
  return true;
}

bool CNSClientManager::VerifyConnection(const SWCharString& name) {
  ManagerLock lock(m_mutex);
  if (name.isEmpty()) return false;
  SWCharString clusterName;
  // A search that found nothing proves nothing, unless it lost the server:
  // then the connection is not verified.
  if (!QueryClusterServers(clusterName)) return m_connected;
  if (CAPSClusterCacheManager::IsClusterName(m_serverKey) &&
      m_serverKey.compareNoCase(clusterName) != 0) {
    SLog(0, 2, 48105, {m_serverKey});
    STRACE(0, NSCLIENT_SRC,
           "CNSClientManager::VerifyConnection: The connected zez/cluster %s doesn't match the "
           "requested connection to %s",
           clusterName.isEmpty() ? name : clusterName, m_serverKey);
    Disconnect();
    return false;
  }
  SISet<SWCharStringCI> servers;
  for (const auto& entry : m_factories) {
    servers.insert(entry.first);
    if (CSISocket::matchhosts(entry.first, name, 6400, nullptr)) {
      std::lock_guard<std::mutex> status(m_statusMutex);
      m_lastConnection = entry.first;
    }
  }
  if (!clusterName.isEmpty() && m_pClusterInfo != nullptr)
    m_pClusterInfo->Update(clusterName, servers);
  return true;
}

void CNSClientManager::Disconnect() {
  ManagerLock lock(m_mutex);
  if (!m_connected) return;
  m_connected = false;
  CORBA::release(m_rootContext);
  m_rootContext = CosNaming::NamingContext::_nil();
  m_rootTimeoutMs = 0;
  InvalidateServer(m_lastConnection, false);
}

SWCharString CNSClientManager::GetLastConnection() {
  std::lock_guard<std::mutex> status(m_statusMutex);
  return m_lastConnection;
}
