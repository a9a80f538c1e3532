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
  EXPECT_TRUE(manager->DoConnection(SWCharString::fromUtf8(key).c_str()));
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
  ASSERT_TRUE(m->Register(NamePath(), NamePath(u"Name", u""), CORBA::Object::_nil(), true));
  // Remove it behind the manager's back.
  CosNaming::NamingContext_var root = server.Root();
  root->unbind(nstest::ParseName("Name"));
  EXPECT_FALSE(m->Unregister(NamePath(), NamePath(u"Name", u"")));
  EXPECT_EQ(m->GetLastErrorCode(), 37u);
  NameObjNode* node = NameObjNode::FindPath(m->m_namesObjTree, NamePath(u"Name", u""));
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->m_unregistered);
  EXPECT_TRUE(node->m_replay);
}

TEST(TreeWithServer, RenameMovesARegisteredEntryOnly) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  ASSERT_TRUE(m->Register(NamePath(u"Svc", u""), NamePath(u"A", u"k"), object, false));
  ASSERT_TRUE(m->Rename(NamePath(u"Svc", u""), NamePath(u"A", u"k"), NamePath(u"B", u"k")));
  NameObjNode* old = NameObjNode::FindPath(m->m_namesObjTree, NamePath(u"Svc.A", u"k"));
  NameObjNode* moved = NameObjNode::FindPath(m->m_namesObjTree, NamePath(u"Svc.B", u"k"));
  ASSERT_NE(old, nullptr);
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(old->m_unregistered);
  EXPECT_FALSE(moved->m_unregistered);
  EXPECT_TRUE(moved->m_object->_is_equivalent(object));

  // A name this handle never registered is renamed on the server only.
  CosNaming::NamingContext_var root = server.Root();
  CORBA::Object_var foreign = SomeContext(server);
  root->bind(nstest::ParseName("Foreign"), foreign);
  const size_t before = m->m_namesObjTree->m_children.size();
  ASSERT_TRUE(m->Rename(NamePath(), NamePath(u"Foreign", u""), NamePath(u"Moved", u"")));
  EXPECT_EQ(m->m_namesObjTree->m_children.size(), before);
  EXPECT_EQ(NameObjNode::FindPath(m->m_namesObjTree, NamePath(u"Moved", u"")), nullptr);
}

TEST(TreeWithServer, FailedRegistrationStaysRecordedForReplay) {
  nstest::OmniNames server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  // An object bound where a context is needed: the bind cannot succeed.
  CosNaming::NamingContext_var root = server.Root();
  root->bind(nstest::ParseName("Leaf"), object);
  EXPECT_FALSE(m->Register(NamePath(), NamePath(u"Leaf.Parent", u""), object, false));
  EXPECT_EQ(m->GetLastErrorCode(), 37u);
  NameObjNode* node = NameObjNode::FindPath(m->m_namesObjTree, NamePath(u"Leaf.Parent", u""));
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->m_replay);
}

TEST(TreeWithServer, CheckObjectsFindsMissingAndReappearedNames) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  ASSERT_TRUE(m->Register(NamePath(u"Svc", u""), NamePath(u"Kept", u"k"), object, false));
  ASSERT_TRUE(m->Register(NamePath(u"Svc", u""), NamePath(u"Dropped", u""), object, false));
  ASSERT_TRUE(m->Unregister(NamePath(u"Svc", u""), NamePath(u"Dropped", u"")));
  EXPECT_TRUE(m->CheckAllObjects());

  // A name unregistered through the handle but bound again elsewhere.
  CosNaming::NamingContext_var root = server.Root();
  root->bind(nstest::ParseName("Svc/Dropped"), object);
  EXPECT_FALSE(m->CheckAllObjects());
  root->unbind(nstest::ParseName("Svc/Dropped"));
  EXPECT_TRUE(m->CheckAllObjects());

  // A registered name that the server lost.
  root->unbind(nstest::ParseName("Svc/Kept.k"));
  EXPECT_FALSE(m->CheckAllObjects());
  EXPECT_TRUE(m->ReregisterAll());
  EXPECT_TRUE(m->CheckAllObjects());
}

// The background thread notices a name server that restarted and lost
// every binding, and registers everything again within one interval.
TEST(BackgroundThread, ReplaysAfterARestart) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  ASSERT_TRUE(m->Register(NamePath(u"Svc", u""), NamePath(u"A", u"k"), object, false));
  ASSERT_TRUE(m->Register(NamePath(u"Svc", u""), NamePath(u"B", u""), CORBA::Object::_nil(), true));

  std::atomic<int> replays{0};
  SetTraceSink([&](const TraceRecord& r) {
    if (r.message == "Failed to resolve object.  Reregister all...") ++replays;
  });
  auto thread = std::make_shared<CNSClientManager::CNSClientThread>(m.get(), 50);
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

TEST(ListNextNChildren, ListsAContextInBatches) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CosNaming::NamingContext_var root = server.Root();
  for (int i = 0; i < 25; ++i) {
    CosNaming::NamingContext_var child =
        root->bind_new_context(nstest::ParseName("Many/C" + std::to_string(i)));
  }
  CORBA::Object_var many = m->Resolve(NamePath(u"Many", u""));
  ASSERT_FALSE(CORBA::is_nil(many));

  CosNaming::BindingIterator_var iterator;
  CosNaming::BindingList_var batch;
  ASSERT_TRUE(m->List_Next_N_Children(CORBA::Object::_duplicate(many), 10, batch.out(), iterator));
  size_t total = batch->length();
  EXPECT_EQ(total, 10u);
  ASSERT_FALSE(CORBA::is_nil(iterator));
  for (;;) {
    ASSERT_TRUE(
        m->List_Next_N_Children(CORBA::Object::_duplicate(many), 10, batch.out(), iterator));
    if (batch->length() == 0) break;
    total += batch->length();
  }
  EXPECT_EQ(total, 25u);
  iterator->destroy();

  // Everything fits: no iterator.
  CosNaming::BindingIterator_var none;
  ASSERT_TRUE(m->List_Next_N_Children(CORBA::Object::_duplicate(many), 100, batch.out(), none));
  EXPECT_EQ(batch->length(), 25u);
  EXPECT_TRUE(CORBA::is_nil(none));

  // A nil context cannot be listed.
  CosNaming::BindingIterator_var unused;
  EXPECT_FALSE(m->List_Next_N_Children(CORBA::Object::_nil(), 10, batch.out(), unused));
  EXPECT_EQ(m->GetLastErrorCode(), 34u);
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

// A failure of a caller's object says nothing about the name server; the
// same failure on a reference of the name server loses the connection.
TEST(Connection, OnlyNameServerFailuresLoseTheConnection) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var dead = DeadReference();
  // COMM_FAILURE (7) while omniORB still held a connection, else TRANSIENT.
  EXPECT_FALSE(m->CheckObjectValidity(dead));
  EXPECT_TRUE(m->GetLastErrorCode() == 7u || m->GetLastErrorCode() == 31u);
  EXPECT_TRUE(m->IsConnected());
  EXPECT_FALSE(m->CheckValidity(dead));
  EXPECT_TRUE(m->GetLastErrorCode() == 7u || m->GetLastErrorCode() == 31u);
  EXPECT_FALSE(m->IsConnected());
  EXPECT_TRUE(m->DoConnection(nullptr));
}

// The object check looks at the object binding itself: contexts left in
// place do not hide a missing object, and the replay puts it back.
TEST(TreeWithServer, ObjectCheckSeesAMissingObjectBinding) {
  nstest::OmniNames server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  ASSERT_TRUE(m->Register(NamePath(), NamePath(u"Kept.Svc", u"k"), object, false));
  ASSERT_TRUE(m->CheckAllObjects());
  // Unbind the object only: the path and process-id contexts stay.
  CosNaming::NamingContext_var root = server.Root();
  const std::string pid = std::to_string(CSIProcess::GetCurrentProcessID());
  const std::string node = SEnv::GetEnv("QVNNODEAUTHID").isEmpty()
                               ? "emptynodeid"
                               : SEnv::GetEnv("QVNNODEAUTHID").toUtf8();
  root->unbind(nstest::ParseName("Kept/Svc.k/" + pid + "/" + node));
  EXPECT_FALSE(m->CheckAllObjects());
  EXPECT_TRUE(m->ReregisterAll());
  EXPECT_TRUE(m->CheckAllObjects());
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
    EXPECT_TRUE(m->QueryClusterServers(cluster));
    EXPECT_EQ(cluster.str(), std::u16string(c.expected));
    root->unbind(entry);
  }
}

}  // namespace
