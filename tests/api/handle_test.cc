// Service handles against real name servers: initialisation with each key
// form, the error record, reconnecting, status queries and the reference
// counting of handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <thread>

#include "api_support.h"
#include "nstest/wait.h"

namespace {

using namespace apitest;

TEST(Init, DefaultInitialReferenceAndIorKeyConnect) {
  nstest::OmniNames server;
  CosNaming::NamingContext_var root = server.Root();
  nstest::TestOrb()->register_initial_reference("NameService", root);

  for (const std::u16string& key : {std::u16string(), IorKey(server), IiopKey(server.port()),
                                    U16("iiop:127.0.0.1:" + std::to_string(server.port()))}) {
    Handle handle(key);
    EXPECT_EQ(handle.initResult(), 1) << Ascii(key);
    const LastError error = GetLastError(handle);
    EXPECT_EQ(error.code, NS_OK);
    EXPECT_EQ(error.text, "No error.");
  }
  // A null key is the default rule too.
  NSHandle handle = nullptr;
  EXPECT_EQ(NS_InitNameService(OrbRef(), &handle, nullptr, false), 1);
  EXPECT_EQ(NS_TermNameService(&handle), 1);
}

TEST(Init, NullOutPointerCreatesNothing) {
  EXPECT_EQ(NS_InitNameService(OrbRef(), nullptr, u"", false), 0);
}

TEST(Init, UnreachableServerLeavesAUsableHandle) {
  const int port = nstest::FreeLoopbackPort();
  NSHandle handle = nullptr;
  EXPECT_EQ(NS_InitNameService(OrbRef(), &handle, IiopKey(port).c_str(), false), 0);
  ASSERT_NE(handle, nullptr);
  const LastError error = GetLastError(handle);
  EXPECT_EQ(error.code, NS_ERR_SYSTEM_EXCEPTION);  // TRANSIENT: nobody listens
  EXPECT_FALSE(error.text.empty());

  // The same handle connects once a server listens there.
  nstest::OmniNames server(port);
  EXPECT_EQ(NS_Reconnect(handle, nullptr), 1);
  EXPECT_EQ(NS_TermNameService(&handle), 1);
  EXPECT_EQ(handle, nullptr);
}

TEST(Init, KeysThatReachNoNamingContext) {
  nstest::NsServer server;
  struct Case {
    std::u16string key;
    uint32_t code;
  } cases[] = {
      // The object exists but is a factory, not a naming context.
      {IiopKey(server.port(), "TEVSFactory"), NS_ERR_NOT_CONNECTED},
      // No object under that key.
      {IiopKey(server.port(), "NoSuchObject"), NS_ERR_OBJECT_NOT_EXIST},
      // A stringified reference that is not one.
      {U16("IOR:nonsense"), NS_ERR_SYSTEM_EXCEPTION},
  };
  for (const Case& c : cases) {
    Handle handle(c.key);
    EXPECT_EQ(handle.initResult(), 0) << Ascii(c.key);
    EXPECT_EQ(GetLastError(handle).code, c.code) << Ascii(c.key);
  }
}

TEST(Handles, DuplicateReleaseTerminate) {
  nstest::OmniNames server;
  NSHandle handle = nullptr;
  ASSERT_EQ(NS_InitNameService(OrbRef(), &handle, IorKey(server).c_str(), false), 1);
  NSHandle copy = NS_DuplicateNameService(handle);
  EXPECT_EQ(copy, handle);
  EXPECT_EQ(NS_DuplicateNameService(nullptr), nullptr);

  NS_ReleaseNameService(&copy);
  EXPECT_EQ(copy, nullptr);
  NS_ReleaseNameService(&copy);  // nothing left to release
  NS_ReleaseNameService(nullptr);

  // The original still works after its copy went.
  NCKey name = Key("Alive");
  EXPECT_EQ(NS_Register(handle, &EmptyKey(), &name, CORBA::Object::_nil()), 1);

  // Terminating one handle ends the manager's activity; another handle to
  // it stays valid and reconnects on its next operation.
  NSHandle other = NS_DuplicateNameService(handle);
  EXPECT_EQ(NS_TermNameService(&handle), 1);
  EXPECT_EQ(handle, nullptr);
  NCKey again = Key("AliveAgain");
  EXPECT_EQ(NS_Register(other, &EmptyKey(), &again, CORBA::Object::_nil()), 1);
  EXPECT_EQ(NS_TermNameService(&other), 1);

  EXPECT_EQ(NS_TermNameService(nullptr), 0);
  NSHandle none = nullptr;
  EXPECT_EQ(NS_TermNameService(&none), 1);
}

// Terminating a handle stops its background thread at once, although the
// thread sleeps a minute between its checks: NS_TermNameService, given the
// handle's only reference, returns well within that minute.
TEST(Handles, TerminateStopsTheBackgroundThreadAtOnce) {
  nstest::OmniNames server;
  NSHandle handle = nullptr;
  ASSERT_EQ(NS_InitNameService(OrbRef(), &handle, IorKey(server).c_str(), true), 1);
  std::future<int> term =
      std::async(std::launch::async, [&handle] { return NS_TermNameService(&handle); });
  ASSERT_EQ(term.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "NS_TermNameService waited for the thread's sleep";
  EXPECT_EQ(term.get(), 1);
  EXPECT_EQ(handle, nullptr);
}

TEST(Handles, NullHandlesFailEverywhere) {
  CORBA::Object_ptr object = DummyObject("null-handle");
  EXPECT_FALSE(NS_CheckValidity(nullptr, object));  // consumed all the same
  EXPECT_EQ(NS_Reconnect(nullptr, u"x"), 0);
  uint32_t code = NS_ERR_COMM_FAILURE;
  char16_t buffer[8] = u"keep";
  EXPECT_EQ(NS_GetLastError(nullptr, &code, buffer, 8), 0);
  EXPECT_EQ(code, NS_ERR_COMM_FAILURE);
  EXPECT_EQ(std::u16string(buffer), u"keep");
  EXPECT_FALSE(NS_GetCMSName(nullptr, buffer, 8));
  EXPECT_FALSE(NS_GetClusterName(nullptr, buffer, 8));
  NCKey name = Key("x");
  EXPECT_EQ(NS_Register(nullptr, &EmptyKey(), &name, DummyObject("y")), 0);
  EXPECT_EQ(NS_Unregister(nullptr, &EmptyKey(), &name), 0);
  EXPECT_FALSE(NS_ReregisterAll(nullptr));
  EXPECT_FALSE(NS_UnregisterAll(nullptr));
  EXPECT_EQ(NS_AddNextContext(), 0);
  NS_PrintNameServerContent();
}

TEST(Status, CheckValidity) {
  nstest::OmniNames server;
  Handle handle(IorKey(server));
  ASSERT_EQ(handle.initResult(), 1);
  EXPECT_TRUE(NS_CheckValidity(handle, server.Root()));
  EXPECT_TRUE(NS_CheckValidity(handle, LiveObject()));
  EXPECT_FALSE(NS_CheckValidity(handle, CORBA::Object::_nil()));
  // A reference the live server does not know.
  CORBA::Object_var missing = nstest::TestOrb()->string_to_object(
      ("corbaloc:iiop:1.2@127.0.0.1:" + std::to_string(server.port()) + "/NoSuchObject").c_str());
  EXPECT_FALSE(NS_CheckValidity(handle, missing._retn()));
}

TEST(Status, ServerAndClusterNamesThroughTheFactory) {
  auto cluster = nstest::StartNsCluster("prod", 2);
  const std::string member = "127.0.0.1:" + std::to_string(cluster[0]->port());
  Handle handle(U16(member));
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;

  char16_t buffer[128];
  ASSERT_TRUE(NS_GetCMSName(handle, buffer, 128));
  const std::string cms = Ascii(buffer);
  EXPECT_NE(cms.find(":" + std::to_string(cluster[0]->port())), std::string::npos) << cms;
  ASSERT_TRUE(NS_GetClusterName(handle, buffer, 128));
  EXPECT_EQ(Ascii(buffer), "@prod");
  EXPECT_FALSE(NS_GetCMSName(handle, nullptr, 10));
  EXPECT_FALSE(NS_GetClusterName(handle, nullptr, 10));
}

// Every buffer size of the three text queries, against a handle connected
// through a factory (server and cluster names known) whose error record
// holds code 37 before each call. A buffer that is too small for a name,
// size 0 included, gives false with code 21 and is left alone; a negative
// size fails without touching the record. The error text is cut to any
// buffer and nothing is written for a size below 1.
TEST(Status, BufferSizes) {
  auto cluster = nstest::StartNsCluster("prod", 1);
  Handle handle(U16("127.0.0.1:" + std::to_string(cluster[0]->port())));
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
  NCKey missing = Key("No.Such.Name");
  auto recordNotFound = [&] {
    ASSERT_EQ(NS_Unregister(handle, &EmptyKey(), &missing), 0);
    ASSERT_EQ(GetLastError(handle).code, NS_ERR_NOT_FOUND);
  };
  recordNotFound();
  const std::string text = GetLastError(handle).text;
  char16_t name[128];
  ASSERT_TRUE(NS_GetCMSName(handle, name, 128));
  const std::string cms = Ascii(name);
  const int cmsSize = static_cast<int>(cms.size()) + 1;
  const int textSize = static_cast<int>(text.size()) + 1;

  enum Function { kLastError, kCmsName, kClusterName };
  struct Case {
    Function function;
    int size;
    bool result;
    const char* written;  // nullptr: the buffer is untouched
    uint32_t code;        // the error record afterwards
  };
  const std::string textCut = text.substr(0, 5);
  const Case cases[] = {
      {kLastError, textSize, true, text.c_str(), NS_ERR_NOT_FOUND},
      {kLastError, 6, true, textCut.c_str(), NS_ERR_NOT_FOUND},
      {kLastError, 1, true, "", NS_ERR_NOT_FOUND},
      {kLastError, 0, true, nullptr, NS_ERR_NOT_FOUND},
      {kLastError, -3, true, nullptr, NS_ERR_NOT_FOUND},
      {kCmsName, cmsSize, true, cms.c_str(), NS_ERR_NOT_FOUND},
      {kCmsName, cmsSize - 1, false, nullptr, NS_ERR_BUFFER_TOO_SMALL},
      {kCmsName, 1, false, nullptr, NS_ERR_BUFFER_TOO_SMALL},
      {kCmsName, 0, false, nullptr, NS_ERR_BUFFER_TOO_SMALL},
      {kCmsName, -1, false, nullptr, NS_ERR_NOT_FOUND},
      {kClusterName, 6, true, "@prod", NS_ERR_NOT_FOUND},
      {kClusterName, 5, false, nullptr, NS_ERR_BUFFER_TOO_SMALL},
      {kClusterName, 0, false, nullptr, NS_ERR_BUFFER_TOO_SMALL},
      {kClusterName, -1, false, nullptr, NS_ERR_NOT_FOUND},
  };
  const char* const names[] = {"NS_GetLastError", "NS_GetCMSName", "NS_GetClusterName"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(names[c.function]) + " size " + std::to_string(c.size));
    recordNotFound();
    char16_t buffer[128];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    uint32_t code = 0;
    bool result = false;
    switch (c.function) {
      case kLastError:
        result = NS_GetLastError(handle, &code, buffer, c.size) == 1;
        EXPECT_EQ(code, NS_ERR_NOT_FOUND);
        break;
      case kCmsName:
        result = NS_GetCMSName(handle, buffer, c.size);
        break;
      case kClusterName:
        result = NS_GetClusterName(handle, buffer, c.size);
        break;
    }
    EXPECT_EQ(result, c.result);
    if (c.written == nullptr) {
      EXPECT_TRUE(std::all_of(std::begin(buffer), std::end(buffer), [](char16_t u) {
        return u == u'#';
      })) << "buffer written";
    } else {
      EXPECT_EQ(Ascii(buffer), c.written);
      // Nothing beyond the given size.
      EXPECT_TRUE(std::all_of(buffer + std::max(c.size, 0), std::end(buffer),
                              [](char16_t u) { return u == u'#'; }));
    }
    EXPECT_EQ(GetLastError(handle).code, c.code);
  }
}

TEST(Status, NamesAreEmptyWithoutAFactoryConnection) {
  nstest::OmniNames server;
  Handle handle(IorKey(server));
  char16_t buffer[4] = u"xyz";
  EXPECT_TRUE(NS_GetCMSName(handle, buffer, 1));
  EXPECT_EQ(buffer[0], 0);
  EXPECT_TRUE(NS_GetClusterName(handle, buffer, 4));
  EXPECT_EQ(buffer[0], 0);
}

TEST(Reconnect, AnotherKeyReplacesTheTarget) {
  nstest::OmniNames first;
  nstest::OmniNames second;
  Handle handle(IorKey(first));
  ASSERT_EQ(handle.initResult(), 1);
  EXPECT_EQ(NS_Reconnect(handle, IorKey(second).c_str()), 1);
  NCKey name = Key("OnSecond");
  ASSERT_EQ(NS_Register(handle, &EmptyKey(), &name, CORBA::Object::_nil()), 1);
  CORBA::Object_var onSecond = ResolveRaw(second, "OnSecond");
  CORBA::Object_var onFirst = ResolveRaw(first, "OnSecond");
  EXPECT_FALSE(CORBA::is_nil(onSecond));
  EXPECT_TRUE(CORBA::is_nil(onFirst));
}

TEST(Reconnect, UnknownServerNameRecordsNoFactory) {
  const int port = nstest::FreeLoopbackPort();
  Handle handle(U16("127.0.0.1:" + std::to_string(port)));
  EXPECT_EQ(handle.initResult(), 0);
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_NO_FACTORY);
}

// True once a connection to 127.0.0.1:port holds unread bytes on the
// server side: the request was written and the frozen server did not read
// it.
bool RequestPending(int port) {
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  std::getline(tcp, line);  // header
  char local[16];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, localAddress, remoteAddress, state, queues;
    fields >> slot >> localAddress >> remoteAddress >> state >> queues;
    if (localAddress != local || state != "01") continue;
    const std::string rx = queues.substr(queues.find(':') + 1);
    if (std::stoul(rx, nullptr, 16) > 0) return true;
  }
  return false;
}

// A call in progress when the server dies fails. omniORB reports the
// broken connection as COMM_FAILURE (code 7) or, when it has retried the
// call on a new connection that is refused, as TRANSIENT (code 31); either
// way the handle is disconnected, and the reconnect of the retry rule
// finds no server (code 45 when that is the last thing that failed). The
// next call after the restart goes through.
TEST(Errors, ServerKilledUnderACall) {
  nstest::OmniNames server;
  Handle handle(IorKey(server));
  ASSERT_EQ(handle.initResult(), 1);
  server.Freeze();
  ASSERT_TRUE(nstest::WaitFor([&] { return Stopped(server.pid()); }, std::chrono::seconds(30)));
  int result = -1;
  uint32_t code = 0;
  std::thread caller([&] {
    NCKey name = Key("Frozen");
    result = NS_Unregister(handle, &EmptyKey(), &name);
    code = GetLastError(handle).code;  // the error record is the calling thread's
  });
  const bool pending =
      nstest::WaitFor([&] { return RequestPending(server.port()); }, std::chrono::seconds(30));
  server.Kill();
  caller.join();
  ASSERT_TRUE(pending) << "the request never reached the frozen server";
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(code == NS_ERR_COMM_FAILURE || code == NS_ERR_SYSTEM_EXCEPTION ||
              code == NS_ERR_NOT_CONNECTED)
      << code;
  server.Start();
  NCKey name = Key("AfterRestart");
  EXPECT_EQ(NS_Register(handle, &EmptyKey(), &name, CORBA::Object::_nil()), 1)
      << GetLastError(handle).text;
}

TEST(Errors, KilledServerAnswersTransient) {
  nstest::OmniNames server;
  Handle handle(IorKey(server));
  ASSERT_EQ(handle.initResult(), 1);
  server.Kill();
  NCKey name = Key("Gone");
  EXPECT_EQ(NS_Register(handle, &EmptyKey(), &name, CORBA::Object::_nil()), 0);
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_SYSTEM_EXCEPTION);
}

}  // namespace

namespace {

using namespace apitest;

std::string MemberKey(const nstest::NsServer& server) {
  return "127.0.0.1:" + std::to_string(server.port());
}

std::string CmsName(NSHandle handle) {
  char16_t buffer[128] = {};
  EXPECT_TRUE(NS_GetCMSName(handle, buffer, 128));
  return Ascii(buffer);
}

// A handle connected to one member learns the cluster and keeps its
// members in the cluster cache; the cluster's name then reaches any
// member that answers.
TEST(Cluster, ClusterKeyReachesAnAnsweringMember) {
  auto cluster = nstest::StartNsCluster("prod", 2);
  {
    Handle first(U16(MemberKey(*cluster[0])));
    ASSERT_EQ(first.initResult(), 1) << GetLastError(first).text;
  }
  Handle byCluster(u"@prod");
  ASSERT_EQ(byCluster.initResult(), 1) << GetLastError(byCluster).text;
  char16_t buffer[32];
  ASSERT_TRUE(NS_GetClusterName(byCluster, buffer, 32));
  EXPECT_EQ(Ascii(buffer), "@prod");

  cluster[0]->Kill();
  Handle afterFailure(u"@prod");
  ASSERT_EQ(afterFailure.initResult(), 1) << GetLastError(afterFailure).text;
  EXPECT_EQ(CmsName(afterFailure), MemberKey(*cluster[1]));
}

TEST(Cluster, UnknownClusterFailsWithNoFactory) {
  Handle handle(u"@nobody");
  EXPECT_EQ(handle.initResult(), 0);
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_NO_FACTORY);
}

// A server of another cluster than the one asked for is refused.
TEST(Cluster, WrongClusterIsRefused) {
  auto prod = nstest::StartNsCluster("prod", 1);
  {
    Handle learn(U16(MemberKey(*prod[0])));
    ASSERT_EQ(learn.initResult(), 1);
  }
  // The cached member's port now belongs to a server of cluster "test".
  const int port = prod[0]->port();
  prod[0]->Kill();
  nstest::NsServer::Options options;
  options.port = port;
  options.cluster = "test";
  nstest::NsServer impostor(options);
  Handle handle(u"@prod");
  EXPECT_EQ(handle.initResult(), 0);
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_NO_FACTORY) << GetLastError(handle).text;
}

}  // namespace
