// The connection: which failures lose it, and the cluster a connection
// check reads from the server registry.
#include <gtest/gtest.h>

#include <string>

#include "factorymgr.h"
#include "manager_support.h"
#include "nstest/manager_access.h"
#include "nstest/orb.h"
#include "nstest/servers.h"
#include "serverid.h"

namespace {

using namespace managertest;

// A reference to an object on a server that has gone: calls on it are
// refused (TRANSIENT).
CORBA::Object_ptr DeadReference() {
  nstest::OmniNames gone;
  CosNaming::NamingContext_var root = gone.Root();
  CORBA::Object_var object = root->new_context();
  CORBA::String_var ior = nstest::TestOrb()->object_to_string(object);
  gone.Kill();
  return nstest::TestOrb()->string_to_object(ior);
}

// A failure of a caller's object says nothing about the name server.
TEST(Connection, OnlyNameServerFailuresLoseTheConnection) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var dead = DeadReference();
  // COMM_FAILURE (7) while omniORB still held a connection, else TRANSIENT.
  EXPECT_FALSE(m->CheckObjectValidity(dead));
  EXPECT_TRUE(ManagerTestAccess::Connected(*m));
}

// The connection check reads the cluster of the servers registered in the
// name server from the first entry below the server registry path: the
// text between that path and the machine name, with "@" in front.
TEST(ClusterServers, ClusterNameOfTheFirstRegisteredServer) {
  nstest::OmniNames server;
  CosNaming::NamingContext_var root = server.Root();
  CosNaming::Name path;
  for (const char* id : {"TEV", "Platform", "Registry", "Servers", "ZEZServer"}) {
    path.length(path.length() + 1);
    path[path.length() - 1].id = id;
    path[path.length() - 1].kind = "";
    CosNaming::NamingContext_var created = root->bind_new_context(path);
  }
  ManagerPtr m(Connect(server));
  struct Case {
    const char16_t* cluster;  // as a server registers with it
    const char16_t* host;
    int port;
    const char16_t* expected;
  } cases[] = {
      {u"", u"127.0.0.1", 2809, u""},
      {u"prod", u"127.0.0.1", 2809, u"@prod"},
      {u"@prod", u"srv1", 6400, u"@prod"},
      {u"x@y", u"host", 1, u"@x@y"},
      {u"c", u"::1", 1, u"@c"},
  };
  for (const Case& c : cases) {
    // The entry as a server binds it: the last name of its registration id.
    const STEVServerIDString id =
        STEVServerIDString::ForRegistration(TEV_ZEZServer, c.cluster, c.host, c.port);
    const std::string name = id.getNameAt(id.getNNames() - 1).toUtf8();
    SCOPED_TRACE(name);
    CosNaming::Name entry = path;
    entry.length(entry.length() + 1);
    entry[entry.length() - 1].id = name.c_str();
    entry[entry.length() - 1].kind = "ZEZServer";
    root->bind(entry, root);
    SWCharString cluster;
    EXPECT_TRUE(ManagerTestAccess::QueryClusterServers(*m, cluster).ok());
    EXPECT_EQ(cluster.str(), std::u16string(c.expected));
    root->unbind(entry);
  }
}

}  // namespace
