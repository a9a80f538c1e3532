// The manager's error record: the mapping of exceptions to codes and
// texts, NeedsReconnect, CheckValidity of a nil reference, and the
// lifecycle of a manager without a server.
#include <gtest/gtest.h>
#include <omniORB4/CORBA.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "cluster_info.h"
#include "corbaext.h"
#include "manager.h"
#include "messages.h"
#include "nstest/orb.h"
#include "nstest/servers.h"
#include "trace.h"

namespace {

// The manager takes ownership of the ORB reference it is given.
CORBA::ORB_ptr Orb() { return CORBA::ORB::_duplicate(nstest::TestOrb()); }

// A manager without thread or connection, released at the end of the test.
struct ManagerFixture : ::testing::Test {
  CNSClientManager* manager = new CNSClientManager(Orb(), false);
  ~ManagerFixture() override { manager->release(); }
};

SWCharString Standard(uint32_t code) { return SResManager::LoadStringW(47520 + code, 0); }

using NC = CosNaming::NamingContext;

struct ExceptionCase {
  const char* name;
  std::function<void()> raise;
  uint32_t code;
};

void PrintTo(const ExceptionCase& c, std::ostream* os) { *os << c.name; }

class ErrorMapping : public ManagerFixture, public ::testing::WithParamInterface<ExceptionCase> {};

TEST_P(ErrorMapping, RecordsCodeAndStandardText) {
  manager->m_connected = true;
  try {
    GetParam().raise();
    FAIL() << "nothing raised";
  } catch (const CORBA::Exception& ex) {
    manager->SetCORBAError(ex);
  }
  EXPECT_EQ(manager->GetLastErrorCode(), GetParam().code);
  EXPECT_EQ(manager->GetLastErrorText(), Standard(GetParam().code));
  // A broken connection, a refused one and a timed-out call drop the
  // connection.
  const bool lost =
      GetParam().code == NS_ERR_COMM_FAILURE || std::string(GetParam().name) == "Transient";
  EXPECT_EQ(manager->m_connected, !lost);
  EXPECT_EQ(manager->NeedsReconnect(), lost);
}

const ExceptionCase kExceptionCases[] = {
    {"ObjectNotExist", [] { throw CORBA::OBJECT_NOT_EXIST(0, CORBA::COMPLETED_NO); }, 26},
    {"CommFailure", [] { throw CORBA::COMM_FAILURE(0, CORBA::COMPLETED_MAYBE); }, 7},
    {"Transient", [] { throw CORBA::TRANSIENT(0, CORBA::COMPLETED_NO); }, 31},
    {"NoImplement", [] { throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO); }, 31},
    {"Unknown", [] { throw CORBA::UNKNOWN(0, CORBA::COMPLETED_NO); }, 31},
    {"InvalidName", [] { throw NC::InvalidName(); }, 35},
    {"AlreadyBound", [] { throw NC::AlreadyBound(); }, 33},
    {"NotFound",
     [] { throw NC::NotFound(CosNaming::NamingContext::missing_node, CosNaming::Name()); }, 37},
    {"CannotProceed", [] { throw NC::CannotProceed(NC::_nil(), CosNaming::Name()); }, 34},
    {"NotEmpty", [] { throw NC::NotEmpty(); }, 36},
    {"OtherUserException", [] { throw CORBA::ORB::InvalidName(); }, 32},
};

INSTANTIATE_TEST_SUITE_P(Codes, ErrorMapping, ::testing::ValuesIn(kExceptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerFixture, SocksFailuresKeepTheirReasonOrFallBackToTheStandardText) {
  manager->SetCORBAError(CORBA::SOCKS_SERVER("", 0, CORBA::COMPLETED_NO));
  EXPECT_EQ(manager->GetLastErrorCode(), 48u);
  EXPECT_EQ(manager->GetLastErrorText(), Standard(48));

  manager->SetCORBAError(CORBA::SOCKS_NEGOTIATION("proxy refused", 0, CORBA::COMPLETED_NO));
  EXPECT_EQ(manager->GetLastErrorCode(), 47u);
  EXPECT_NE(manager->GetLastErrorText().toUtf8().find("proxy refused"), std::string::npos);
}

TEST_F(ManagerFixture, GenericErrorNamesFunctionAndStep) {
  manager->SetGenericError("CNSClientManager::Register()", "bind object");
  EXPECT_EQ(manager->GetLastErrorCode(), 2u);
  EXPECT_EQ(manager->GetLastErrorText(),
            SWCharString(u"CNSClientManager::Register() : bind object:") + Standard(2));
}

TEST_F(ManagerFixture, ClearErrorStoresTheStandardTextOfCodeZero) {
  manager->SetError(NS_ERR_NOT_FOUND);
  manager->ClearError();
  EXPECT_EQ(manager->GetLastErrorCode(), 0u);
  EXPECT_EQ(manager->GetLastErrorText(), Standard(0));
}

TEST_F(ManagerFixture, CheckValidityOfNilLeavesTheRecordAlone) {
  manager->SetError(NS_ERR_NOT_FOUND);
  std::vector<std::string> lines;
  SetTraceSink([&](const TraceRecord& r) { lines.push_back(r.message); });
  EXPECT_FALSE(manager->CheckValidity(CORBA::Object::_nil()));
  SetTraceSink(nullptr);
  EXPECT_EQ(manager->GetLastErrorCode(), 37u);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "CNSClientManager::CheckValidity(): given object is invalid.");
}

TEST_F(ManagerFixture, NeedsReconnectWhenNotConnectedOrAfterALostFactory) {
  manager->m_connected = false;
  EXPECT_TRUE(manager->NeedsReconnect());
  manager->m_connected = true;
  manager->SetError(NS_ERR_NOT_FOUND);
  EXPECT_FALSE(manager->NeedsReconnect());
  manager->SetError(NS_ERR_NO_FACTORY);
  EXPECT_TRUE(manager->NeedsReconnect());
}

TEST_F(ManagerFixture, OperationsWithoutConnectionFailWithCode45) {
  const NamePath path(u"a.b", u"k");
  using Operation = std::function<bool()>;
  const Operation operations[] = {
      [&] { return manager->Register(NamePath(), path, CORBA::Object::_nil(), true); },
      [&] { return manager->Unregister(NamePath(), path); },
      [&] { return manager->Rename(NamePath(), path, NamePath(u"c", u"")); },
  };
  for (const Operation& operation : operations) {
    manager->ClearError();
    EXPECT_FALSE(operation());
    EXPECT_EQ(manager->GetLastErrorCode(), NS_ERR_NOT_CONNECTED);
  }
  // Nothing was recorded in the tree either.
  EXPECT_TRUE(manager->m_namesObjTree->m_children.empty());
}

TEST_F(ManagerFixture, TermTwiceAndThenDestruction) {
  EXPECT_TRUE(manager->Term());
  EXPECT_EQ(manager->m_namesObjTree, nullptr);
  EXPECT_TRUE(manager->Term());
}

// A manager whose destruction can be observed.
class ObservedManager : public CNSClientManager {
 public:
  ObservedManager(bool* destroyed) : CNSClientManager(Orb(), false), m_destroyed(destroyed) {}
  ~ObservedManager() override { *m_destroyed = true; }

 private:
  bool* m_destroyed;
};

TEST(ManagerLifetime, DestroyedExactlyWhenTheLastReferenceGoes) {
  bool destroyed = false;
  CNSClientManager* m = new ObservedManager(&destroyed);
  EXPECT_EQ(m->addRef(), 2);
  EXPECT_EQ(m->release(), 1);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(m->release(), 0);
  EXPECT_TRUE(destroyed);
}

TEST(ManagerLifetime, ARunningThreadKeepsTheManagerUntilTerm) {
  bool destroyed = false;
  CNSClientManager* m = new ObservedManager(&destroyed);
  // Start a thread by hand as Init would with the flag set.
  m->m_startThread = true;
  m->Init();
  ASSERT_TRUE(m->HasThread());
  EXPECT_EQ(m->release(), 1);  // the thread's reference remains
  EXPECT_FALSE(destroyed);
  m->addRef();
  // Term stops the thread at once, well within its interval of a minute.
  std::future<bool> term = std::async(std::launch::async, [m] { return m->Term(); });
  ASSERT_EQ(term.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "Term waited for the thread's sleep";
  EXPECT_TRUE(term.get());
  EXPECT_FALSE(m->HasThread());
  EXPECT_EQ(m->release(), 0);
  EXPECT_TRUE(destroyed);
}

struct KeyCase {
  const char16_t* key;
  uint32_t type;
  const char16_t* target;
};

TEST(ServerKey, Grammar) {
  const KeyCase cases[] = {
      {u"srv1", NSKEY_SERVER, u"srv1"},
      {u"@cluster", NSKEY_SERVER, u"@cluster"},
      {u"ZEZ:srv1", NSKEY_SERVER, u"srv1"},
      {u"zez:srv1", NSKEY_SERVER, u"srv1"},
      {u"aps:1234", NSKEY_SERVER, u"aps:1234"},
      {u"host1:6400", NSKEY_SERVER, u"host1:6400"},
      {u"iiop:2809", NSKEY_SERVER, u"iiop:2809"},
      {u"ior:80", NSKEY_SERVER, u"ior:80"},
      {u"zez:65534", NSKEY_SERVER, u"zez:65534"},
      {u"ior:0080", NSKEY_IOR, u"ior:0080"},
      {u"ior:0809", NSKEY_IOR, u"ior:0809"},
      {u"iiop:65535", NSKEY_IIOP, u"iiop:65535"},
      {u"iiop:0", NSKEY_IIOP, u"iiop:0"},
      {u"IOR:0123abcd", NSKEY_IOR, u"IOR:0123abcd"},
      {u"iiop://host:2809/NameService", NSKEY_IIOP, u"iiop://host:2809/NameService"},
      {u"IIOP:host:2809", NSKEY_IIOP, u"IIOP:host:2809"},
      {u"corbaloc:iiop:host:2809", NSKEY_SERVER, u"corbaloc:iiop:host:2809"},
  };
  for (const KeyCase& c : cases) {
    SWCharStringCI proxy, target;
    uint32_t type = 99;
    ASSERT_TRUE(CNSClientManager::ParseServerKey(c.key, proxy, type, target))
        << SWCharString(c.key).toUtf8();
    EXPECT_EQ(type, c.type) << SWCharString(c.key).toUtf8();
    EXPECT_EQ(target.str(), std::u16string(c.target)) << SWCharString(c.key).toUtf8();
    EXPECT_TRUE(proxy.isEmpty());
  }
  SWCharStringCI proxy, target;
  uint32_t type = 0;
  EXPECT_FALSE(CNSClientManager::ParseServerKey(u"", proxy, type, target));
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
