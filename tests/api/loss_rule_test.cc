// What counts as losing the name server. Only failures of the name
// server's own references disconnect a handle and demote the server; a
// context of another server met during a search, or a caller's object
// whose server is gone, says nothing about the name server. The handle
// here reaches a two-member cluster by its name, so a handle that wrongly
// counted a loss shows it: it moves to the other member, and the cluster
// cache no longer lists the member it left.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api_support.h"

namespace {

using namespace apitest;

constexpr int kTimeoutMs = 1500;

struct ClusterHandle : ::testing::Test {
  ScopedEnv env{{"NSCLIENT_CALL_TIMEOUT_MS", std::to_string(kTimeoutMs)}};
  std::vector<std::unique_ptr<nstest::NsServer>> members = nstest::StartNsCluster("lr", 2);
  std::unique_ptr<Handle> handle;
  nstest::NsServer* connected = nullptr;
  FileState cache;

  void SetUp() override {
    Handle learn(U16(FactoryKey(*members[0])));
    ASSERT_EQ(learn.initResult(), 1) << GetLastError(learn).text;
  }

  // A new handle by the cluster's name; the member it reached and the
  // cache as they are now.
  void Connect() {
    handle = std::make_unique<Handle>(u"@lr");
    ASSERT_EQ(handle->initResult(), 1) << GetLastError(*handle).text;
    connected = nullptr;
    for (auto& m : members)
      if (FactoryKey(*m) == ReachedServer(*handle)) connected = m.get();
    ASSERT_NE(connected, nullptr) << ReachedServer(*handle);
    cache = ReadFileState(ClusterCachePath());
    ASSERT_TRUE(cache.exists);
  }

  // The handle is still on the member it reached, which the cache still
  // lists, and its next registration lands there.
  void ExpectStillConnected(const std::string& probe) {
    EXPECT_EQ(ReachedServer(*handle), FactoryKey(*connected));
    EXPECT_EQ(ReadFileState(ClusterCachePath()).content, cache.content);
    NCKey context = Key("LossRule");
    NCKey name = Key(probe);
    EXPECT_EQ(NS_Register(*handle, &context, &name, LiveObject()), 1) << GetLastError(*handle).text;
    EXPECT_TRUE(RegisteredAt(*connected, "LossRule." + probe))
        << "the registration went to another member";
  }
};

// A search below the name server meets a context that another server
// holds (a binding pointing elsewhere) while that server is dead or
// frozen.
TEST_F(ClusterHandle, ForeignContextInASearchWalkIsNoLoss) {
  struct Case {
    const char* label;
    std::function<void(nstest::NsServer&)> fail;
  };
  const Case cases[] = {
      {"killed", [](nstest::NsServer& s) { s.Kill(); }},
      {"frozen", [](nstest::NsServer& s) { FreezeUntilStopped(s); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string top = "Foreign" + std::to_string(n++);
    ASSERT_NO_FATAL_FAILURE(Connect());
    nstest::NsServer foreign;
    CosNaming::NamingContext_var root = connected->Root();
    CosNaming::NamingContext_var foreignRoot = foreign.Root();
    root->bind_context(nstest::ParseName(top + "/Link"), foreignRoot);
    NCKey context = Key(top);
    NCKey local = Key("Local");
    ASSERT_EQ(NS_Register(*handle, &context, &local, LiveObject()), 1);
    c.fail(foreign);

    FindItems(*handle, "", top + ".%", "%");
    ExpectStillConnected(std::string("After") + c.label);
    foreign.Kill();
  }
}

// NS_Reregister asks a caller's object whether it is a naming context.
// When the object's server is gone that question fails (the caller may
// see the failure), but the handle keeps its name server.
TEST_F(ClusterHandle, CallersObjectOfADeadServerIsNoLoss) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  nstest::NsServer gone;
  CosNaming::NamingContext_var goneRoot = gone.Root();
  const CORBA::String_var goneRootIor = nstest::TestOrb()->object_to_string(goneRoot);
  gone.Kill();
  struct Case {
    const char* label;
    std::function<CORBA::Object_ptr()> object;
  };
  const Case cases[] = {
      {"root context of a killed server",
       [&] { return nstest::TestOrb()->string_to_object(goneRootIor); }},
      {"factory of a killed server",
       [&] { return nstest::TestOrb()->string_to_object(gone.FactoryCorbaloc().c_str()); }},
      {"nobody listens", [] { return DummyObject("Nobody"); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NCKey context = Key("Callers");
    NCKey name = Key("Obj" + std::to_string(n++));
    try {
      if (NS_Reregister(*handle, &context, &name, c.object()) == 0) {
        EXPECT_NE(GetLastError(*handle).code, NS_OK);
      }
    } catch (const CORBA::SystemException&) {
      // The failure of the caller's own object may reach the caller.
    }
    ExpectStillConnected("After" + std::to_string(n));
  }
}

}  // namespace
