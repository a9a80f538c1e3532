// Connecting to one management server through its factory object, and
// verifying a connection against the servers registered in it.
#include "call_budget.h"
#include "cluster_info.h"
#include "clustercache.h"
#include "corbaext.h"
#include "factorymgr.h"
#include "messages.h"
#include "remote.h"
#include "serverid.h"
#include "socket.h"
#include "trace.h"

Status CNSClientManager::DoConnectToZez(const SWCharString& name) {
  static const char* const kFunction = "CNSClientManager::DoConnectToZez()";
  if (name.isEmpty() || CAPSClusterCacheManager::IsClusterName(name))
    return Status(NS_ERR_NO_FACTORY);
  ImplServ::TEVSFactory_var factory;
  const char* step = "get ZEZ factory";
  const Status connected = Guarded(kFunction, step, [&]() REQUIRES(m_mutex) {
    const Status found = GetZEZFactory(name, factory);
    if (!found.ok()) return found;
    if (CORBA::is_nil(factory)) {
      STRACE(0, NSCLIENT_SRC,
             "CNSClientManager::DoConnectToZez(): failed to retrieve aps factory handle from aps "
             "%s.",
             name);
      return Status(NS_ERR_NO_FACTORY);
    }
    // The factory answered: the server is alive, and connecting to it may
    // use what is left of the whole call, not only its share.
    BudgetShare::Widen();
    step = "get name service";
    CORBA::WString_var serviceType = ToCorbaWString(TEV_NameService);
    CORBA::WString_var noArguments = ToCorbaWString(SWCharString());
    CORBA::Object_var service = Remote(factory.in(), Origin::kFactory, [&] {
      return factory->newService(serviceType, noArguments);
    });
    return AdoptRootContext(service, Origin::kRoot);
  });
  if (!connected.ok()) return connected;
  return VerifyConnection(name);
}

Status CNSClientManager::GetZEZFactory(const SWCharString& name,
                                       ImplServ::TEVSFactory_var& factory) {
  factory = ImplServ::TEVSFactory::_nil();
  auto known = m_factories.find(SWCharStringCI(name));
  if (known != m_factories.end()) {
    bool alive = false;
    try {
      ImplServ::TEVSFactory_ptr candidate = known->second.in();
      alive = !Remote(candidate, Origin::kFactory, [&] { return candidate->_non_existent(); });
    } catch (const RemoteFailure&) {
      // Resolved again below.
    }
    if (alive) {
      factory = ImplServ::TEVSFactory::_duplicate(known->second);
      return Status();
    }
  }
  SWCharString host;
  int port = -1;
  CSISocket::splitNamePort(name, host, port);
  SWCharString proxyPart, address;
  SocksHelpers::SplitURI(name, proxyPart, address);
  if (proxyPart.isEmpty()) proxyPart = m_proxyPart;
  HostPort where;
  where.host = SocksHelpers::MakeURI(proxyPart, host);
  const int resolvedPort = port != -1 ? port : CSISocket::getportbyname(ZEZ_ServiceName, 6400);
  if (resolvedPort == 0) {
    STRACE(0, NSCLIENT_SRC,
           "CNSClientManager::GetZEZFactory(): cannot find info-aps port number in the service "
           "file!");
    SLog(0, 14, 33000, {SResManager::LoadStringW(48104)});
    return Status(NS_ERR_NO_FACTORY);
  }
  where.port = static_cast<uint16_t>(resolvedPort);
  if (CORBA::is_nil(m_orb)) return Status(NS_ERR_NO_FACTORY);
  ImplServ::TEVSFactory_var resolved;
  if (TEVSSimpleFactoryMgr::ResolveSocket(where, TEV_ZEZServer, m_orb, resolved.out(),
                                          CallBudget::RemoteTimeoutMs(m_settings.callTimeoutMs),
                                          m_settings.tls))
    factory = resolved._retn();
  return Status();
}

Status CNSClientManager::QueryClusterServers(SWCharString& clusterName, bool& found) {
  found = false;
  STEVServerIDString serverPath = STEVServerIDString::ForServerKind(TEV_ZEZServer);
  serverPath.addNextName(u"%", false);
  const NamePath key(serverPath.text(), TEV_ZEZServer);
  CosNaming::NamingContext_var root;
  const Status rooted = GetRootContext(root);
  if (!rooted.ok()) return rooted;
  // The registrations are direct children of the server-ID path: one
  // wildcard listing of that context finds them all.
  ResultList results;
  const Status searched = FirstPassSearch(root, key, results);
  if (!searched.ok()) {
    STRACE(1, NSCLIENT_SRC, "CNSClientManager::QueryClusterServers(): search fails(%d) - %s",
           searched.code(),
           searched.text().isEmpty() ? GetErrorMessage(searched.code()) : searched.text());
    return m_connected ? Status() : searched;
  }
  if (results.empty()) {
    STRACE(1, NSCLIENT_SRC,
           "CNSClientManager::QueryClusterServers(): Failed to query for APSs. Empty cluster list "
           "returned.");
    return Status();
  }
  found = true;
  m_factories.clear();
  bool first = true;
  for (const Naming_Context_Info& result : results) {
    // Registrations are bound under their escaped server-ID text, which the
    // search escaped once more to keep it one name of the result path.
    const STEVServerIDString serverId{SServerIDString::Unescape(SWCharString(result.id))};
    SWCharString machineName;
    SIDPosition machinePosition;
    serverId.getMachineName(machineName, machinePosition);
    ImplServ::TEVSFactory_var factory;
    try {
      // The factories of the other members are kept without asking them:
      // a member that does not answer would hold the connection to this
      // one. GetZEZFactory asks a kept factory before it uses it.
      if (IsNameServerReference(result.object, Origin::kThroughRoot))
        factory = Remote(result.object, Origin::kThroughRoot,
                         [&] { return ImplServ::TEVSFactory::_narrow(result.object); });
      else
        factory = ImplServ::TEVSFactory::_unchecked_narrow(result.object);
    } catch (const RemoteFailure& failure) {
      STRACE(1, NSCLIENT_SRC, "CNSClientManager::QueryClusterServers(): Factory::_narrow: %1",
             failure.status.text());
    }
    if (!CORBA::is_nil(factory))
      m_factories[SWCharStringCI(machineName)] = factory._retn();
    else
      STRACE(1, NSCLIENT_SRC,
             "CNSClientManager::QueryClusterServers(): there is probably a mismatch in the idl");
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
  return Status();
}

Status CNSClientManager::VerifyConnection(const SWCharString& name) {
  if (name.isEmpty()) return m_connected ? Status() : NotConnected();
  SWCharString clusterName;
  bool found = false;
  // A search that found nothing proves nothing, unless it lost the server:
  // then the connection is not verified.
  const Status queried = QueryClusterServers(clusterName, found);
  if (!queried.ok()) return queried;
  if (!found) return m_connected ? Status() : NotConnected();
  if (CAPSClusterCacheManager::IsClusterName(m_serverKey) &&
      m_serverKey.compareNoCase(clusterName) != 0) {
    SLog(0, 2, 48105, {m_serverKey});
    STRACE(0, NSCLIENT_SRC,
           "CNSClientManager::VerifyConnection(): The connected zez/cluster %s doesn't match the "
           "requested connection to %s",
           clusterName.isEmpty() ? name : clusterName, m_serverKey);
    Disconnect();
    return Status(NS_ERR_NO_FACTORY,
                  SWCharString(u"the server reached belongs to another cluster: ") +
                      GetErrorMessage(NS_ERR_NO_FACTORY));
  }
  SISet<SWCharStringCI> servers;
  // The server reached and the servers registered are compared by their
  // addresses, each host name looked up once per handle within the call's
  // budget.
  auto learnHost = [&](const SWCharString& server) REQUIRES(m_mutex) {
    SWCharString host;
    int port = -1;
    if (CSISocket::splitNamePort(server, host, port)) m_hosts.Learn(host, LookupDeadline());
  };
  learnHost(name);
  for (const auto& entry : m_factories) {
    servers.insert(entry.first);
    learnHost(entry.first);
    if (m_hosts.SameServer(entry.first, name, 6400)) {
      std::lock_guard<std::mutex> status(m_statusMutex);
      m_lastConnection = entry.first;
    }
  }
  if (!clusterName.isEmpty()) m_pClusterInfo->Update(clusterName, servers);
  return Status();
}

SWCharString CNSClientManager::GetLastConnection() {
  std::lock_guard<std::mutex> status(m_statusMutex);
  return m_lastConnection;
}
