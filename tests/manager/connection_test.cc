// The connection driver: which failures lose the connection, the cluster
// a connection check reads from the server registry, and a new key that
// replaces the target.
#include <gtest/gtest.h>

#include <string>

#include "cluster_info.h"
#include "factorymgr.h"
#include "manager_support.h"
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

// A failure of a caller's object says nothing about the name server; the
// same failure on a reference of the name server loses the connection.
TEST(Connection, OnlyNameServerFailuresLoseTheConnection) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var dead = DeadReference();
  // COMM_FAILURE while omniORB still held a connection, else TRANSIENT.
  EXPECT_FALSE(m->CheckObjectValidity(dead));
  EXPECT_TRUE(m->GetLastErrorCode() == NS_ERR_COMM_FAILURE ||
              m->GetLastErrorCode() == NS_ERR_SYSTEM_EXCEPTION);
  EXPECT_TRUE(m->IsConnected());
  EXPECT_FALSE(m->CheckValidity(dead));
  EXPECT_TRUE(m->GetLastErrorCode() == NS_ERR_COMM_FAILURE ||
              m->GetLastErrorCode() == NS_ERR_SYSTEM_EXCEPTION);
  EXPECT_FALSE(m->IsConnected());
  EXPECT_TRUE(m->DoConnection(nullptr));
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
    EXPECT_TRUE(m->QueryClusterServers(cluster));
    EXPECT_EQ(cluster.str(), std::u16string(c.expected));
    root->unbind(entry);
  }
}

TEST_F(ManagerFixture, ANewKeyIsNormalisedAndResetsTheClusterRecord) {
  CNSClientManager::ClusterInfo& info = *manager->m_pClusterInfo;
  info.m_clusterName = u"@old";
  info.m_ActiveMembers.insert(SWCharStringCI(u"a:1"));
  // localhost canonicalises to a name that resolves; the port is kept.
  // Nothing listens on the port, so the connection fails.
  const std::string port = ":" + std::to_string(nstest::FreeLoopbackPort());
  EXPECT_FALSE(manager->DoConnection(SWCharString::fromUtf8("localhost" + port).c_str()));
  EXPECT_EQ(manager->m_keyType, uint32_t{NSKEY_SERVER});
  EXPECT_TRUE(manager->m_serverKey.length() > port.size());
  EXPECT_EQ(manager->m_serverKey.right(port.size()), SWCharString::fromUtf8(port));
  EXPECT_TRUE(info.m_clusterName.isEmpty());
  EXPECT_TRUE(info.m_ActiveMembers.empty());
}

}  // namespace
