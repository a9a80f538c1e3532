// nsserver's server factory: the name service from newService (also with
// text beyond ASCII), connection_failure for other service types, and the
// answers to the state queries.
#include <gtest/gtest.h>
#include <omniORB4/CORBA.h>
#include <omniORB4/omniInternal.h>
// clang-format off: needs the two above first
#include <omniORB4/internal/orbParameters.h>
// clang-format on

#include <string>

#include "corbaext.h"
#include "factorymgr.h"
#include "implserv.hh"
#include "nsext.hh"
#include "nstest/harness.h"

namespace {

using nstest::ParseName;

const CORBA::WChar kNonAscii[] = L"Gr\u00fc\u00dfe \u4e2d\u6587 \u00e9t\u00e9";

CORBA::WChar* NameServiceType() { return ToCorbaWString(TEV_NameService); }

class FactoryTest : public ::testing::Test {
 protected:
  // The factory as the library obtains it.
  ImplServ::TEVSFactory_ptr ResolveFactory() {
    HostPort where;
    where.host = u"127.0.0.1";
    where.port = static_cast<uint16_t>(server.port());
    ImplServ::TEVSFactory_var factory;
    EXPECT_TRUE(TEVSSimpleFactoryMgr::ResolveSocket(where, TEV_ZEZServer, nstest::TestOrb(),
                                                    factory.out()));
    return factory._retn();
  }

  // True when `service` is this server's root: a binding made through one
  // is seen through the other.
  bool IsServerRoot(CORBA::Object_ptr service) {
    CosNaming::NamingContext_var viaService = CosNaming::NamingContext::_narrow(service);
    if (CORBA::is_nil(viaService)) return false;
    std::string marker = "marker" + std::to_string(++m_markers);
    viaService->bind(ParseName(marker), viaService);
    CosNaming::NamingContext_var root = server.Root();
    try {
      CORBA::Object_var found = root->resolve(ParseName(marker));
      return true;
    } catch (const CosNaming::NamingContext::NotFound&) {
      return false;
    }
  }

  nstest::NsServer server;
  int m_markers = 0;
};

TEST_F(FactoryTest, NewServiceGivesTheRootContext) {
  ImplServ::TEVSFactory_var factory = ResolveFactory();
  ASSERT_FALSE(CORBA::is_nil(factory));
  CORBA::WString_var type = NameServiceType();
  CORBA::Object_var service = factory->newService(type, kNonAscii);
  EXPECT_TRUE(IsServerRoot(service));
  CosNaming::ExtNamingContext_1_1_var ext = CosNaming::ExtNamingContext_1_1::_narrow(service);
  EXPECT_FALSE(CORBA::is_nil(ext));
}

TEST_F(FactoryTest, UnknownServiceTypeRaisesConnectionFailureNamingIt) {
  ImplServ::TEVSFactory_var factory = ResolveFactory();
  ASSERT_FALSE(CORBA::is_nil(factory));
  try {
    CORBA::Object_var service = factory->newService(kNonAscii, L"");
    FAIL() << "newService accepted an unknown service type";
  } catch (const ImplServ::TEVSFactory::connection_failure& e) {
    EXPECT_NE(0, e.errNum);
    EXPECT_EQ(TEV::sev_error, e.severity);
    // The type name came over the wire and went back unchanged.
    EXPECT_NE(std::wstring::npos, std::wstring(e.reason.in()).find(kNonAscii));
  }
}

// omniORB cannot send wide strings to a corbaloc reference unless its ORB
// has a default wide code set (corbaloc carries no code set information).
// nsserver answers the factory's corbaloc key with a forward to its full
// reference, so a client whose ORB runs with omniORB's defaults works too.
// Meaningful only in a process where nothing set that default (the
// library's ResolveSocket does): ctest runs every case in its own process.
TEST(FactoryFromADefaultOrb, TakesWideTextThroughThePlainCorbaloc) {
  CORBA::ORB_ptr orb = nstest::TestOrb();
  if (omni::orbParameters::defaultWCharCodeSet != nullptr) {
    GTEST_SKIP() << "this process already set a default wide code set";
  }
  nstest::NsServer server;
  CORBA::Object_var obj = orb->string_to_object(server.FactoryCorbaloc().c_str());
  ImplServ::TEVSFactory_var factory = ImplServ::TEVSFactory::_narrow(obj);
  ASSERT_FALSE(CORBA::is_nil(factory));
  CORBA::WString_var type = NameServiceType();
  CORBA::Object_var service = factory->newService(type, kNonAscii);
  CosNaming::NamingContext_var root = CosNaming::NamingContext::_narrow(service);
  ASSERT_FALSE(CORBA::is_nil(root));
  EXPECT_FALSE(root->_non_existent());
}

TEST_F(FactoryTest, AnswersTheStateQueries) {
  ImplServ::TEVSFactory_var factory = ResolveFactory();
  ASSERT_FALSE(CORBA::is_nil(factory));
  CORBA::WString_var type = NameServiceType();

  CORBA::WStringSeq_var services = factory->getServices();
  ASSERT_EQ(1u, services->length());
  EXPECT_EQ(FromCorbaWString(services[0]), SWCharString(TEV_NameService));
  EXPECT_TRUE(factory->isServerReady());
  EXPECT_FALSE(factory->isServerShutdownPending());
  EXPECT_TRUE(factory->isShareable());
  EXPECT_FALSE(factory->isTerminateOnIdle());
  EXPECT_GT(factory->maxConnects(), 0);
  EXPECT_GT(factory->getTEVSchema(), 0.0f);
  EXPECT_GT(factory->getServiceSchema(type), 0.0f);
  for (CORBA::WChar* text : {factory->versionInfo(), factory->getVersion(), factory->startTime()}) {
    CORBA::WString_var owned = text;
    EXPECT_GT(std::wstring(owned.in()).size(), 0u);
  }

  CORBA::Long before = factory->currentConnects();
  CORBA::Object_var service = factory->newService(type, L"");
  EXPECT_EQ(before + 1, factory->currentConnects());
}

TEST_F(FactoryTest, OtherRequestsForUnknownThingsFail) {
  ImplServ::TEVSFactory_var factory = ResolveFactory();
  ASSERT_FALSE(CORBA::is_nil(factory));
  CORBA::WString_var type = NameServiceType();
  CORBA::WStringSeq mixed;
  mixed.length(2);
  mixed[0] = CORBA::wstring_dup(type);
  mixed[1] = CORBA::wstring_dup(L"Browser");
  using Failure = ImplServ::TEVSFactory::connection_failure;
  EXPECT_THROW(factory->getServiceSchema(L"Browser"), Failure);
  EXPECT_THROW(CORBA::Object_var(factory->newBrowser(L"Browser", L"")), Failure);
  EXPECT_THROW(ImplServ::TEVSFactory::SeqObjects_var(factory->newServices(mixed, mixed)), Failure);
}

TEST_F(FactoryTest, ServesTheExtendedFactoryInterface) {
  ImplServ::TEVSFactory_var factory = ResolveFactory();
  ImplServ::TEVSFactoryEx_var ex = ImplServ::TEVSFactoryEx::_narrow(factory);
  ASSERT_FALSE(CORBA::is_nil(ex));
  CORBA::WString_var type = NameServiceType();

  CORBA::String_var info;
  CORBA::Object_var service = ex->newServiceEx(type, L"", "", info.out());
  EXPECT_TRUE(IsServerRoot(service));

  CORBA::WStringSeq types;
  types.length(2);
  types[0] = CORBA::wstring_dup(type);
  types[1] = CORBA::wstring_dup(type);
  CORBA::StringSeq_var infos;
  ImplServ::TEVSFactory::SeqObjects_var all = ex->newServicesEx(types, types, types, infos.out());
  ASSERT_EQ(2u, all->length());
  EXPECT_EQ(2u, infos->length());
  EXPECT_TRUE(IsServerRoot(all[1]));
}

TEST_F(FactoryTest, IsNoFactoryOfAnotherInterfaceVersion) {
  CORBA::Object_var obj = nstest::TestOrb()->string_to_object(server.FactoryCorbaloc().c_str());
  std::string older = ImplServ::TEVSFactory::_PD_repoId;
  older.replace(older.rfind(':') + 1, std::string::npos, "3.0");
  EXPECT_TRUE(obj->_is_a(ImplServ::TEVSFactory::_PD_repoId));
  EXPECT_FALSE(obj->_is_a(older.c_str()));
}

}  // namespace
