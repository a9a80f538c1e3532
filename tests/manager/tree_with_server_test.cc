// The manager against real name servers: what the naming operations leave
// in the names-object tree, and the background thread's replay after a
// name-server restart.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "client_thread.h"
#include "env.h"
#include "factorymgr.h"
#include "manager.h"
#include "nstest/manager_access.h"
#include "nstest/orb.h"
#include "nstest/servers.h"
#include "serverid.h"
#include "settings.h"
#include "trace.h"

namespace {

// A connected manager without background thread.
CNSClientManager* Connect(const nstest::NameServer& server) {
  auto* manager = new CNSClientManager(CORBA::ORB::_duplicate(nstest::TestOrb()), false);
  const std::string key = "iiop://127.0.0.1:" + std::to_string(server.port()) + "/NameService";
  EXPECT_TRUE(manager->CallConnect(SWCharString::fromUtf8(key).c_str()).ok());
  return manager;
}

struct Released {
  void operator()(CNSClientManager* m) const { m->release(); }
};
using ManagerPtr = std::unique_ptr<CNSClientManager, Released>;

CORBA::Object_ptr SomeContext(const nstest::NameServer& server) {
  CosNaming::NamingContext_var root = server.Root();
  return root->new_context();
}

TEST(TreeWithServer, UnregisterOfAMissingNameStillMarksTheTree) {
  nstest::OmniNames server;
  ManagerPtr m(Connect(server));
  ASSERT_TRUE(m->CallRegister(NamePath(), NamePath(u"Name", u""), CORBA::Object::_nil()).ok());
  // Remove it behind the manager's back.
  CosNaming::NamingContext_var root = server.Root();
  root->unbind(nstest::ParseName("Name"));
  EXPECT_EQ(m->CallUnregister(NamePath(), NamePath(u"Name", u"")).code(), NS_ERR_NOT_FOUND);
  NameObjNode* node = NameObjNode::FindPath(ManagerTestAccess::Tree(*m), NamePath(u"Name", u""));
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->m_unregistered);
  EXPECT_TRUE(node->m_replay);
}

TEST(TreeWithServer, RenameMovesARegisteredEntryOnly) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  ASSERT_TRUE(m->CallRegister(NamePath(u"Svc", u""), NamePath(u"A", u"k"), object).ok());
  ASSERT_TRUE(m->CallRename(NamePath(u"Svc", u""), NamePath(u"A", u"k"), NamePath(u"B", u"k")).ok());
  NameObjNode* old = NameObjNode::FindPath(ManagerTestAccess::Tree(*m), NamePath(u"Svc.A", u"k"));
  NameObjNode* moved = NameObjNode::FindPath(ManagerTestAccess::Tree(*m), NamePath(u"Svc.B", u"k"));
  ASSERT_NE(old, nullptr);
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(old->m_unregistered);
  EXPECT_FALSE(moved->m_unregistered);
  EXPECT_TRUE(moved->m_object->_is_equivalent(object));

  // A name this handle never registered is renamed on the server only.
  CosNaming::NamingContext_var root = server.Root();
  CORBA::Object_var foreign = SomeContext(server);
  root->bind(nstest::ParseName("Foreign"), foreign);
  const size_t before = ManagerTestAccess::Tree(*m)->m_children.size();
  ASSERT_TRUE(m->CallRename(NamePath(), NamePath(u"Foreign", u""), NamePath(u"Moved", u"")).ok());
  EXPECT_EQ(ManagerTestAccess::Tree(*m)->m_children.size(), before);
  EXPECT_EQ(NameObjNode::FindPath(ManagerTestAccess::Tree(*m), NamePath(u"Moved", u"")), nullptr);
}

TEST(TreeWithServer, FailedRegistrationStaysRecordedForReplay) {
  nstest::OmniNames server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  // An object bound where a context is needed: the bind cannot succeed.
  CosNaming::NamingContext_var root = server.Root();
  root->bind(nstest::ParseName("Leaf"), object);
  EXPECT_EQ(m->CallRegister(NamePath(), NamePath(u"Leaf.Parent", u""), object).code(),
            NS_ERR_NOT_FOUND);
  NameObjNode* node = NameObjNode::FindPath(ManagerTestAccess::Tree(*m), NamePath(u"Leaf.Parent", u""));
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->m_replay);
}

TEST(TreeWithServer, CheckObjectsFindsMissingAndReappearedNames) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  ASSERT_TRUE(m->CallRegister(NamePath(u"Svc", u""), NamePath(u"Kept", u"k"), object).ok());
  ASSERT_TRUE(m->CallRegister(NamePath(u"Svc", u""), NamePath(u"Dropped", u""), object).ok());
  ASSERT_TRUE(m->CallUnregister(NamePath(u"Svc", u""), NamePath(u"Dropped", u"")).ok());
  EXPECT_TRUE(ManagerTestAccess::CheckAllObjects(*m).ok());

  // A name unregistered through the handle but bound again elsewhere.
  CosNaming::NamingContext_var root = server.Root();
  root->bind(nstest::ParseName("Svc/Dropped"), object);
  EXPECT_FALSE(ManagerTestAccess::CheckAllObjects(*m).ok());
  root->unbind(nstest::ParseName("Svc/Dropped"));
  EXPECT_TRUE(ManagerTestAccess::CheckAllObjects(*m).ok());

  // A registered name that the server lost.
  root->unbind(nstest::ParseName("Svc/Kept.k"));
  EXPECT_FALSE(ManagerTestAccess::CheckAllObjects(*m).ok());
  EXPECT_TRUE(ManagerTestAccess::ReregisterAll(*m).ok());
  EXPECT_TRUE(ManagerTestAccess::CheckAllObjects(*m).ok());
}

// The background thread notices a name server that restarted and lost
// every binding, and registers everything again within one interval.
TEST(BackgroundThread, ReplaysAfterARestart) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  ASSERT_TRUE(m->CallRegister(NamePath(u"Svc", u""), NamePath(u"A", u"k"), object).ok());
  ASSERT_TRUE(m->CallRegister(NamePath(u"Svc", u""), NamePath(u"B", u""), CORBA::Object::_nil()).ok());

  std::atomic<int> replays{0};
  SetTraceSink([&](const TraceRecord& r) {
    if (r.message == "CNSClientThread::Cycle(): a registration is missing; reregister all.")
      ++replays;
  });
  ClientSettings settings;
  settings.checkIntervalMs = 50;
  settings.probeIntervalMs = 0;  // the regular check alone
  auto thread = std::make_shared<CNSClientManager::CNSClientThread>(m.get(), settings);
  thread->start();

  server.Kill();
  server.Start();
  const std::string bound = "Svc/A.k/" + std::to_string(CSIProcess::GetCurrentProcessID());
  auto isBound = [&] {
    try {
      CosNaming::NamingContext_var root = server.Root();
      CORBA::Object_var a = root->resolve(nstest::ParseName(bound + "/emptynodeid"));
      CORBA::Object_var b = root->resolve(nstest::ParseName("Svc/B"));
      return true;
    } catch (const CORBA::Exception&) {
      return false;
    }
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!isBound() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  thread->stop();
  thread->join();
  SetTraceSink(nullptr);
  EXPECT_TRUE(isBound());
  EXPECT_GE(replays.load(), 1);
}

}  // namespace

namespace {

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
  // Bound as the caller's context: its narrow asks the object's own server,
  // which is gone, and still the handle keeps its connection.
  CORBA::Object_var unknown = nstest::TestOrb()->string_to_object(
      ("corbaloc:iiop:1.2@127.0.0.1:" + std::to_string(nstest::FreeLoopbackPort()) + "/X").c_str());
  const Status failed = m->CallReregister(NamePath(), NamePath(u"Dead", u""), unknown, true);
  EXPECT_EQ(failed.code(), NS_ERR_SYSTEM_EXCEPTION) << failed.text().toUtf8();
  EXPECT_TRUE(ManagerTestAccess::Connected(*m));
}

// The object check looks at the object binding itself: contexts left in
// place do not hide a missing object, and the replay puts it back.
TEST(TreeWithServer, ObjectCheckSeesAMissingObjectBinding) {
  nstest::OmniNames server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  ASSERT_TRUE(m->CallRegister(NamePath(), NamePath(u"Kept.Svc", u"k"), object).ok());
  ASSERT_TRUE(ManagerTestAccess::CheckAllObjects(*m).ok());
  // Unbind the object only: the path and process-id contexts stay.
  CosNaming::NamingContext_var root = server.Root();
  const std::string pid = std::to_string(CSIProcess::GetCurrentProcessID());
  const std::string node = SEnv::GetEnv("QVNNODEAUTHID").isEmpty()
                               ? "emptynodeid"
                               : SEnv::GetEnv("QVNNODEAUTHID").toUtf8();
  root->unbind(nstest::ParseName("Kept/Svc.k/" + pid + "/" + node));
  EXPECT_FALSE(ManagerTestAccess::CheckAllObjects(*m).ok());
  EXPECT_TRUE(ManagerTestAccess::ReregisterAll(*m).ok());
  EXPECT_TRUE(ManagerTestAccess::CheckAllObjects(*m).ok());
}

// Operators' settings: a number in range is taken, anything else keeps the
// default.
TEST(Settings, ReadFromTheEnvironmentWithDefaults) {
  struct Case {
    const char* value;  // nullptr: unset
    uint32_t expected;
  };
  const Case cases[] = {{nullptr, 10000},      {"2500", 2500},  {"0", 0},
                        {"-5", 10000},         {"12ms", 10000}, {"", 10000},
                        {"99999999999", 10000}};
  for (const Case& c : cases) {
    if (c.value == nullptr)
      unsetenv("NSCLIENT_CALL_TIMEOUT_MS");
    else
      setenv("NSCLIENT_CALL_TIMEOUT_MS", c.value, 1);
    EXPECT_EQ(ClientSettings::FromEnvironment().callTimeoutMs, c.expected)
        << (c.value ? c.value : "unset");
  }
  unsetenv("NSCLIENT_CALL_TIMEOUT_MS");
  setenv("NSCLIENT_CHECK_INTERVAL_MS", "5", 1);  // below the least interval
  EXPECT_EQ(ClientSettings::FromEnvironment().checkIntervalMs, 60000u);
  setenv("NSCLIENT_CHECK_INTERVAL_MS", "750", 1);
  setenv("NSCLIENT_VERIFY_INTERVAL_MS", "1500", 1);
  EXPECT_EQ(ClientSettings::FromEnvironment().checkIntervalMs, 750u);
  EXPECT_EQ(ClientSettings::FromEnvironment().verifyIntervalMs, 1500u);
  unsetenv("NSCLIENT_CHECK_INTERVAL_MS");
  unsetenv("NSCLIENT_VERIFY_INTERVAL_MS");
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
