// The factory resolution through corbaloc against a factory servant served
// by a child process (a servant in this process would be called collocated,
// without marshalling, and prove nothing about wide strings), the default
// code sets it needs, and the factory's well-known names.
#include "factorymgr.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <omniORB4/CORBA.h>
#include <omniORB4/internal/orbParameters.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>

#include "corbaext.h"
#include "nstest/servers.h"
#include "nstest/stub_factory.h"
#include "trace.h"

namespace {

const char16_t* const kArgs = u"args \u00e4\u00f6\u00fc \u65e5\u672c \U0001F600";

// The factory servant of the child process.
class TestFactory : public nstest::StubFactory {
 public:
  CORBA::Object_ptr newService(const CORBA::WChar* serviceType, const CORBA::WChar* args) override {
    const SWCharString type = FromCorbaWString(serviceType);
    const SWCharString a = FromCorbaWString(args);
    if (type == SWCharString(TEV_NameService) && a == SWCharString(kArgs)) return _this();
    ImplServ::TEVSFactory::connection_failure failure;
    failure.errNum = 1;
    failure.severity = TEV::sev_error;
    failure.reason = ToCorbaWString(SWCharString(u"got [") + type + SWCharString(u"] [") + a +
                                    SWCharString(u"]"));
    throw failure;
  }
  CORBA::WChar* versionInfo() override { return ToCorbaWString(u"version \u00e9\U0001F600"); }
  CORBA::WChar* getVersion() override { return ToCorbaWString(u"1.0"); }
  CORBA::WChar* startTime() override { return ToCorbaWString(u"now"); }
};

// Saves omniORB's process-wide default code sets and puts them back when
// the scope ends, whatever the test's outcome.
class CodeSetGuard {
 public:
  CodeSetGuard()
      : m_char(omni::orbParameters::defaultCharCodeSet),
        m_wchar(omni::orbParameters::defaultWCharCodeSet) {}
  ~CodeSetGuard() {
    omni::orbParameters::defaultCharCodeSet = m_char;
    omni::orbParameters::defaultWCharCodeSet = m_wchar;
  }
  CodeSetGuard(const CodeSetGuard&) = delete;
  CodeSetGuard& operator=(const CodeSetGuard&) = delete;

 private:
  omni::omniCodeSet::TCS_C* m_char;
  omni::omniCodeSet::TCS_W* m_wchar;
};

// Child: serves a TestFactory under TEV_FactoryObjectKey at 127.0.0.1:port
// with omniORB's default code sets; writes one byte to `ready` when up.
[[noreturn]] void ServeFactory(int port, int ready) {
  try {
    const std::string endpoint = "giop:tcp:127.0.0.1:" + std::to_string(port);
    const char* argv[] = {"factory-server", "-ORBendPoint", endpoint.c_str(), nullptr};
    int argc = 3;
    CORBA::ORB_var orb = CORBA::ORB_init(argc, const_cast<char**>(argv));
    CORBA::Object_var poaObject = orb->resolve_initial_references("omniINSPOA");
    PortableServer::POA_var poa = PortableServer::POA::_narrow(poaObject);
    PortableServer::ObjectId_var id = PortableServer::string_to_ObjectId(TEV_FactoryObjectKey);
    TestFactory* servant = new TestFactory;
    poa->activate_object_with_id(id.in(), servant);
    servant->_remove_ref();
    poa->the_POAManager()->activate();
    const char ok = 1;
    if (write(ready, &ok, 1) != 1) _exit(3);
    orb->run();
  } catch (...) {
    _exit(2);
  }
  _exit(0);
}

class FactoryResolution : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The server is forked before this process starts its own ORB. A port
    // taken by another process meanwhile makes the child fail; then it is
    // tried again on another port until the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      s_port = nstest::FreeLoopbackPort();
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      s_child = fork();
      ASSERT_GE(s_child, 0);
      if (s_child == 0) {
        close(fds[0]);
        ServeFactory(s_port, fds[1]);
      }
      close(fds[1]);
      char ok = 0;
      const bool started = read(fds[0], &ok, 1) == 1;
      close(fds[0]);
      if (started) break;
      waitpid(s_child, nullptr, 0);
      s_child = -1;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "factory server did not start";
    }

    // The client ORB runs with omniORB's defaults (no code-set options),
    // only with a call time-out so that a failure cannot hang the test.
    const char* argv[] = {"client", "-ORBclientCallTimeOutPeriod", "20000", nullptr};
    int argc = 3;
    s_orb = CORBA::ORB_init(argc, const_cast<char**>(argv));
  }
  static void TearDownTestSuite() {
    if (!CORBA::is_nil(s_orb)) {
      s_orb->destroy();
      CORBA::release(s_orb);
      s_orb = CORBA::ORB::_nil();
    }
    if (s_child > 0) {
      kill(s_child, SIGKILL);
      waitpid(s_child, nullptr, 0);
      s_child = -1;
    }
  }

  static int s_port;
  static pid_t s_child;
  static CORBA::ORB_ptr s_orb;
};
int FactoryResolution::s_port = 0;
pid_t FactoryResolution::s_child = -1;
CORBA::ORB_ptr FactoryResolution::s_orb = CORBA::ORB::_nil();

// Control: with omniORB's own defaults (no default code sets) a wide call
// through a corbaloc reference fails, which is why ResolveSocket sets them.
// Defined first, so that it also runs first when the whole binary runs.
TEST_F(FactoryResolution, WithoutDefaultCodeSetsWideCallsFail) {
  CodeSetGuard restore;
  omni::orbParameters::defaultCharCodeSet = nullptr;
  omni::orbParameters::defaultWCharCodeSet = nullptr;
  CORBA::Object_var object =
      s_orb->string_to_object(TEVSSimpleFactoryMgr::FactoryCorbaloc(u"127.0.0.1", s_port).c_str());
  ImplServ::TEVSFactory_var factory = ImplServ::TEVSFactory::_narrow(object.in());
  ASSERT_FALSE(CORBA::is_nil(factory.in()));
  CORBA::WString_var type = ToCorbaWString(TEV_NameService);
  CORBA::WString_var args = ToCorbaWString(kArgs);
  EXPECT_THROW(CORBA::Object_var(factory->newService(type.in(), args.in())), CORBA::INV_OBJREF);
}

TEST_F(FactoryResolution, WideStringsWorkThroughACorbalocReference) {
  HostPort where;
  where.host = u"127.0.0.1";
  where.port = static_cast<uint16_t>(s_port);
  ImplServ::TEVSFactory_var factory;
  ASSERT_TRUE(TEVSSimpleFactoryMgr::ResolveSocket(where, TEV_ZEZServer, s_orb, factory.out()));
  ASSERT_FALSE(CORBA::is_nil(factory.in()));

  // Wide strings out and back, non-ASCII and beyond the BMP.
  CORBA::WString_var type = ToCorbaWString(TEV_NameService);
  CORBA::WString_var args = ToCorbaWString(kArgs);
  CORBA::Object_var service;
  try {
    service = factory->newService(type.in(), args.in());
  } catch (const ImplServ::TEVSFactory::connection_failure& f) {
    FAIL() << "server saw " << FromCorbaWString(f.reason.in()).toUtf8();
  } catch (const CORBA::SystemException& ex) {
    FAIL() << GenericClientException(ex).get_Reason().toUtf8();
  }
  EXPECT_FALSE(CORBA::is_nil(service.in()));
  CORBA::WString_var version = factory->versionInfo();
  EXPECT_EQ(FromCorbaWString(version.in()).str(), u"version \u00e9\U0001F600");

  // A wide user-exception member comes back intact.
  CORBA::WString_var other = ToCorbaWString(u"\u00dcnknown\U0001F600");
  CORBA::WString_var empty = ToCorbaWString(u"");
  try {
    CORBA::Object_var none = factory->newService(other.in(), empty.in());
    ADD_FAILURE() << "connection_failure expected";
  } catch (const ImplServ::TEVSFactory::connection_failure& f) {
    EXPECT_EQ(FromCorbaWString(f.reason.in()).str(), u"got [\u00dcnknown\U0001F600] []");
  }
}

TEST(DefaultCodeSets, CallerChosenCodeSetsAreKept) {
  CodeSetGuard restore;
  GIOP::Version v;
  v.major = 1;
  v.minor = 2;
  omni::omniCodeSet::TCS_C* utf8 = omni::omniCodeSet::getTCS_C(omni::omniCodeSet::ID_UTF_8, v);
  omni::omniCodeSet::TCS_W* utf16 = omni::omniCodeSet::getTCS_W(omni::omniCodeSet::ID_UTF_16, v);
  ASSERT_NE(utf8, nullptr);
  ASSERT_NE(utf16, nullptr);
  // UTF-16 is omniORB's only wide code set, so a caller's other choice is
  // stood in for by an address that is not UTF-16's. Nothing uses it: no
  // call is made before the guard puts the defaults back.
  alignas(std::max_align_t) static unsigned char chosenWide[1];
  auto* chosen = reinterpret_cast<omni::omniCodeSet::TCS_W*>(chosenWide);

  // Both chosen by the caller: both kept.
  omni::orbParameters::defaultCharCodeSet = utf8;
  omni::orbParameters::defaultWCharCodeSet = chosen;
  EXPECT_TRUE(TEVSSimpleFactoryMgr::EnsureDefaultWCharCodeSet());
  EXPECT_EQ(omni::orbParameters::defaultCharCodeSet, utf8);
  EXPECT_EQ(omni::orbParameters::defaultWCharCodeSet, chosen);

  // Only the char set chosen: it is kept, the wide one becomes UTF-16.
  omni::orbParameters::defaultWCharCodeSet = nullptr;
  EXPECT_TRUE(TEVSSimpleFactoryMgr::EnsureDefaultWCharCodeSet());
  EXPECT_EQ(omni::orbParameters::defaultCharCodeSet, utf8);
  EXPECT_EQ(omni::orbParameters::defaultWCharCodeSet, utf16);

  // Only the wide set chosen: it is kept, char becomes ISO-8859-1.
  omni::orbParameters::defaultCharCodeSet = nullptr;
  omni::orbParameters::defaultWCharCodeSet = chosen;
  EXPECT_TRUE(TEVSSimpleFactoryMgr::EnsureDefaultWCharCodeSet());
  EXPECT_EQ(omni::orbParameters::defaultCharCodeSet,
            omni::omniCodeSet::getTCS_C(omni::omniCodeSet::ID_8859_1, v));
  EXPECT_EQ(omni::orbParameters::defaultWCharCodeSet, chosen);
}

TEST_F(FactoryResolution, FailuresGiveFalseAndNil) {
  std::vector<std::string> traces;
  SetTraceSink([&](const TraceRecord& r) { traces.push_back(r.message); });
  ImplServ::TEVSFactory_var factory;
  HostPort where;

  // Nobody listens on this port.
  where.host = u"127.0.0.1";
  where.port = static_cast<uint16_t>(nstest::FreeLoopbackPort());
  EXPECT_FALSE(TEVSSimpleFactoryMgr::ResolveSocket(where, TEV_ZEZServer, s_orb, factory.out()));
  EXPECT_TRUE(CORBA::is_nil(factory.in()));

  // Unknown host, empty host, port 0, nil ORB.
  where.host = u"no-such-host.invalid";
  where.port = 2809;
  EXPECT_FALSE(TEVSSimpleFactoryMgr::ResolveSocket(where, TEV_ZEZServer, s_orb, factory.out()));
  where.host = u"";
  EXPECT_FALSE(TEVSSimpleFactoryMgr::ResolveSocket(where, TEV_ZEZServer, s_orb, factory.out()));
  where.host = u"127.0.0.1";
  where.port = 0;
  EXPECT_FALSE(TEVSSimpleFactoryMgr::ResolveSocket(where, TEV_ZEZServer, s_orb, factory.out()));
  where.port = static_cast<uint16_t>(s_port);
  EXPECT_FALSE(
      TEVSSimpleFactoryMgr::ResolveSocket(where, TEV_ZEZServer, CORBA::ORB::_nil(), factory.out()));
  EXPECT_TRUE(CORBA::is_nil(factory.in()));

  // A proxy part fails clearly and never connects directly, even though
  // the address behind it would answer.
  traces.clear();
  where.host = u"socks5://127.0.0.1:1080|127.0.0.1";
  EXPECT_FALSE(TEVSSimpleFactoryMgr::ResolveSocket(where, TEV_ZEZServer, s_orb, factory.out()));
  EXPECT_TRUE(CORBA::is_nil(factory.in()));
  bool explained = false;
  for (const auto& t : traces) explained |= t.find("SOCKS") != std::string::npos;
  EXPECT_TRUE(explained);
  SetTraceSink(TraceSink());
}

TEST(FactoryNames, ConstantsAndCorbaloc) {
  EXPECT_EQ(SWCharString(TEV_NameService).str(), u"NameService");
  EXPECT_EQ(SWCharString(TEV_ZEZServer).str(), u"ZEZServer");
  EXPECT_STREQ(ZEZ_ServiceName, "zez-factory");
  EXPECT_STREQ(TEV_FactoryObjectKey, "TEVSFactory");
  EXPECT_EQ(TEVSSimpleFactoryMgr::FactoryCorbaloc(u"h.example", 2809),
            "corbaloc:iiop:1.2@h.example:2809/TEVSFactory");
  EXPECT_EQ(TEVSSimpleFactoryMgr::FactoryCorbaloc(u"::1", 1),
            "corbaloc:iiop:1.2@[::1]:1/TEVSFactory");
  EXPECT_EQ(TEVSSimpleFactoryMgr::FactoryCorbaloc(u"[::1]", 1),
            "corbaloc:iiop:1.2@[::1]:1/TEVSFactory");
}

}  // namespace
