// The target a server key gives a handle. A key that names no server
// leaves the handle without a target: nothing connects it anywhere (not
// even to the ORB's default NameService) until NS_Reconnect gives it a
// valid key. And the caller's own key, in any spelling that means the same
// server, is the current target: NS_Reconnect with it leaves a connected
// handle where it is instead of leaving and demoting its server.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "api_support.h"

namespace {

using namespace apitest;
using std::chrono::milliseconds;

constexpr int kIntervalMs = 200;

TEST(TargetKeys, AKeyThatNamesNoServerLeavesTheHandleWithoutTarget) {
  ScopedEnv env{{"NSCLIENT_CHECK_INTERVAL_MS", std::to_string(kIntervalMs)},
                {"NSCLIENT_CALL_TIMEOUT_MS", "2000"}};
  nstest::NsServer server;
  // The ORB's default NameService is a live server: a handle that fell back
  // to it would work.
  try {
    CosNaming::NamingContext_var root = server.Root();
    nstest::TestOrb()->register_initial_reference("NameService", root);
  } catch (const CORBA::ORB::InvalidName&) {
    // An earlier test of this process set it; a handle must not use that
    // one either.
  }
  struct Case {
    std::u16string key;
    bool startThread;
  };
  const Case cases[] = {{u"zez:", false}, {u"proxy|", false}, {u"|", false},
                        {u"zez:", true},  {u"proxy|", true},  {u"|", true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(Ascii(c.key) + (c.startThread ? " with thread" : " without thread"));
    const std::string label = "Untargeted" + std::to_string(n++);
    NSHandle handle = nullptr;
    EXPECT_EQ(NS_InitNameService(OrbRef(), &handle, c.key.c_str(), c.startThread), 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GetLastError(handle).code, NS_ERR_INVALID_NAME);
    if (c.startThread) {
      // Nothing to wait for: the thread gets a few cycles in which it must
      // not connect the handle anywhere.
      std::this_thread::sleep_for(milliseconds(4 * kIntervalMs));
    }
    NCKey name = Key(label);
    EXPECT_EQ(NS_Register(handle, &EmptyKey(), &name, LiveObject()), 0);
    EXPECT_EQ(GetLastError(handle).code, NS_ERR_NOT_CONNECTED) << GetLastError(handle).text;
    const SearchResult found = FindItems(handle, "", "%", "%");
    EXPECT_EQ(found.result, 0);
    EXPECT_EQ(found.code, NS_ERR_NOT_CONNECTED);
    EXPECT_EQ(NS_Reconnect(handle, nullptr), 0);
    EXPECT_EQ(GetLastError(handle).code, NS_ERR_NOT_CONNECTED);
    EXPECT_FALSE(RegisteredAt(server, label)) << "registered through the default NameService";

    // A valid key gives it a target.
    EXPECT_EQ(NS_Reconnect(handle, IorKey(server).c_str()), 1) << GetLastError(handle).text;
    NCKey later = Key(label + "Later");
    EXPECT_EQ(NS_Register(handle, &EmptyKey(), &later, LiveObject()), 1);
    EXPECT_TRUE(RegisteredAt(server, label + "Later"));
    EXPECT_EQ(NS_TermNameService(&handle), 1);
  }
}

// The handle reaches a cluster member by a server key; reconnecting with
// the same key leaves the connection and the cluster cache alone (leaving
// the server would demote it and write the cache again).
TEST(TargetKeys, TheCurrentKeyInAnotherSpellingIsTheCurrentTarget) {
  auto members = nstest::StartNsCluster("rk", 2);
  const std::string port = std::to_string(members[0]->port());
  const std::vector<std::string> keys = {
      "127.0.0.1:" + port, "zez:127.0.0.1:" + port, "localhost:" + port,
      "LOCALHOST:" + port, "zez:LocalHost:" + port,
  };
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    Handle handle(U16(key));
    ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
    const std::string reached = ReachedServer(handle);
    EXPECT_EQ(reached, FactoryKey(*members[0]));
    const FileState cache = ReadFileState(ClusterCachePath());
    ASSERT_TRUE(cache.exists);

    EXPECT_EQ(NS_Reconnect(handle, U16(key).c_str()), 1) << GetLastError(handle).text;
    EXPECT_TRUE(ReadFileState(ClusterCachePath()).SameFileAs(cache))
        << "the server was left and the cluster cache written again";
    EXPECT_EQ(ReachedServer(handle), reached);
  }
}

}  // namespace
