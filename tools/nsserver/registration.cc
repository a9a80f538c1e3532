// Building and binding the factory entries of the cluster.
#include "registration.h"

#include "decimal.h"
#include "factorymgr.h"
#include "serverid.h"

namespace {

void SetComponent(CosNaming::NameComponent& c, const SWCharString& id, const SWCharString& kind) {
  c.id = id.toUtf8().c_str();
  c.kind = kind.toUtf8().c_str();
}

}  // namespace

CosNaming::Name FactoryEntryName(const std::string& cluster, const std::string& host, int port) {
  STEVServerIDString path = STEVServerIDString::ForRegistration(
      TEV_ZEZServer, SWCharString::fromUtf8(cluster), SWCharString::fromUtf8(host), port);
  CORBA::ULong n = static_cast<CORBA::ULong>(path.getNNames());
  CosNaming::Name name;
  name.length(n);
  for (CORBA::ULong i = 0; i < n; ++i) {
    // Names as written in the server-ID text (escapes kept): the form in
    // which a client converts its server-ID search key into a name.
    SetComponent(name[i], path.getNameAt(i), i + 1 == n ? SWCharString(TEV_ZEZServer) : u"");
  }
  return name;
}

void RegisterFactories(NamingGraph& graph, CORBA::ORB_ptr orb, const ServerOptions& options,
                       CORBA::Object_ptr ownFactory) {
  BindingNotices ignored;  // no listener can exist yet
  graph.BindObject(kRootContext, FactoryEntryName(options.cluster, options.host, options.port),
                   ownFactory, true, ignored);
  for (const std::string& member : options.members) {
    // Options were checked: "host:port" with a numeric port.
    size_t colon = member.rfind(':');
    std::string host = member.substr(0, colon);
    int port = 0;
    ParseDecimal(member.substr(colon + 1), port);
    if (host == options.host && port == options.port) continue;
    // Members of a TLS cluster serve their factories over TLS too.
    std::string url = std::string(options.tls ? "corbaloc:ssliop:1.2@" : "corbaloc:iiop:1.2@") +
                      member + "/" + TEV_FactoryObjectKey;
    CORBA::Object_var factory = orb->string_to_object(url.c_str());
    graph.BindObject(kRootContext, FactoryEntryName(options.cluster, host, port), factory, true,
                     ignored);
  }
}
