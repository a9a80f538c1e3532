// Terminating one reference of a shared handle (NS_DuplicateNameService):
// the other references stay valid. Their next operation reconnects by the
// handle's key, verifies the server reached, searches and registers as
// before; terminating never shows as a failure of the name server, so no
// server is demoted and the cluster cache is not rewritten.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api_support.h"

namespace {

using namespace apitest;
using std::chrono::milliseconds;

// A two-member nsserver cluster that the cluster cache knows.
struct TwoMemberCluster : ::testing::Test {
  ScopedEnv env{{"NSCLIENT_CALL_TIMEOUT_MS", "3000"}};
  std::vector<std::unique_ptr<nstest::NsServer>> members = nstest::StartNsCluster("tm", 2);
  void SetUp() override {
    // A connection by member name puts the cluster into the cache.
    Handle learn(U16(FactoryKey(*members[0])));
    ASSERT_EQ(learn.initResult(), 1) << GetLastError(learn).text;
    ASSERT_TRUE(ReadFileState(ClusterCachePath()).exists);
  }
  nstest::NsServer* Member(const std::string& name) {
    for (auto& m : members)
      if (FactoryKey(*m) == name) return m.get();
    return nullptr;
  }
};

TEST_F(TwoMemberCluster, DuplicateGoesOnAfterTermWithEveryKeyForm) {
  struct Case {
    const char* label;
    std::function<std::u16string()> key;
  };
  const Case cases[] = {
      {"IOR", [&] { return IorKey(*members[0]); }},
      {"server key", [&] { return U16(FactoryKey(*members[0])); }},
      {"cluster key", [] { return std::u16string(u"@tm"); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string top = "Shared" + std::to_string(n++);
    NSHandle original = nullptr;
    ASSERT_EQ(NS_InitNameService(OrbRef(), &original, c.key().c_str(), false), 1)
        << GetLastError(original).text;
    NCKey context = Key(top);
    NCKey before = Key("Before");
    ASSERT_EQ(NS_Register(original, &context, &before, LiveObject()), 1);
    const FileState cache = ReadFileState(ClusterCachePath());

    NSHandle copy = NS_DuplicateNameService(original);
    ASSERT_EQ(NS_TermNameService(&original), 1);

    // The copy reconnects by the same key and registers.
    NCKey after = Key("After");
    EXPECT_EQ(NS_Register(copy, &context, &after, LiveObject()), 1) << GetLastError(copy).text;
    nstest::NsServer* reached = nullptr;
    for (auto& m : members)
      if (RegisteredAt(*m, top + ".After")) reached = m.get();
    EXPECT_NE(reached, nullptr) << "the registration reached no member";
    // A wildcard search walks the server as usual.
    const SearchResult found = FindItems(copy, "", top + ".%", "%");
    EXPECT_EQ(found.result, 1) << "code " << found.code;
    EXPECT_EQ(found.items,
              (std::vector<std::string>{top + ".After." + Pid() + ".emptynodeid||o",
                                        top + ".Before." + Pid() + ".emptynodeid||o"}));
    // Terminating the original demoted no server: the cache is as it was.
    EXPECT_EQ(ReadFileState(ClusterCachePath()).content, cache.content);
    EXPECT_EQ(NS_TermNameService(&copy), 1);
  }
}

// A duplicate that is given another member after Term verifies it: the
// server and cluster reached are named as on any handle.
TEST_F(TwoMemberCluster, DuplicateVerifiesTheServerItSwitchesToAfterTerm) {
  NSHandle original = nullptr;
  ASSERT_EQ(NS_InitNameService(OrbRef(), &original, U16(FactoryKey(*members[0])).c_str(), false),
            1);
  NSHandle copy = NS_DuplicateNameService(original);
  ASSERT_EQ(NS_TermNameService(&original), 1);
  const FileState cache = ReadFileState(ClusterCachePath());

  ASSERT_EQ(NS_Reconnect(copy, U16(FactoryKey(*members[1])).c_str()), 1) << GetLastError(copy).text;
  EXPECT_EQ(ReachedServer(copy), FactoryKey(*members[1]));
  char16_t cluster[32] = {};
  EXPECT_TRUE(NS_GetClusterName(copy, cluster, 32));
  EXPECT_EQ(Ascii(cluster), "@tm");
  NCKey name = Key("Switched");
  EXPECT_EQ(NS_Register(copy, &EmptyKey(), &name, LiveObject()), 1) << GetLastError(copy).text;
  EXPECT_TRUE(RegisteredAt(*members[1], "Switched"));
  EXPECT_EQ(ReadFileState(ClusterCachePath()).content, cache.content);
  EXPECT_EQ(NS_TermNameService(&copy), 1);
}

// Searches run on a duplicate, one after another, while the original is
// terminated. Each one finds everything, or at most fails because the
// handle was disconnected by Term (code 45); none fails as if the name
// server had been lost, and the server is not demoted.
TEST_F(TwoMemberCluster, SearchesOnADuplicateDuringTermAreNoServerFailures) {
  NSHandle original = nullptr;
  ASSERT_EQ(NS_InitNameService(OrbRef(), &original, U16(FactoryKey(*members[0])).c_str(), false),
            1);
  constexpr int kNames = 300;
  NCKey context = Key("Flight");
  for (int i = 0; i < kNames; ++i) {
    NCKey name = Key("N" + std::to_string(i));
    ASSERT_EQ(NS_Register(original, &context, &name, LiveObject()), 1);
  }
  const FileState cache = ReadFileState(ClusterCachePath());
  NSHandle copy = NS_DuplicateNameService(original);

  std::atomic<int> searches{0};
  std::atomic<bool> termDone{false};
  std::vector<SearchResult> results;
  std::thread searcher([&] {
    // Searches until one has started after Term returned.
    for (bool last = false; !last;) {
      last = termDone.load();
      results.push_back(FindItems(copy, "", "Flight.%", "%"));
      ++searches;
    }
  });
  ASSERT_TRUE(nstest::WaitFor([&] { return searches.load() >= 1; }, milliseconds(30000)));
  EXPECT_EQ(NS_TermNameService(&original), 1);
  termDone = true;
  searcher.join();

  for (size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE("search " + std::to_string(i));
    const SearchResult& r = results[i];
    if (r.result == 1) {
      EXPECT_EQ(r.items.size(), static_cast<size_t>(kNames));
    } else {
      EXPECT_EQ(r.code, NS_ERR_NOT_CONNECTED) << "a search failed as if the server was lost";
    }
  }
  EXPECT_EQ(results.back().result, 1) << "code " << results.back().code;
  EXPECT_EQ(ReadFileState(ClusterCachePath()).content, cache.content);
  EXPECT_EQ(ReachedServer(copy), FactoryKey(*members[0]));
  EXPECT_EQ(NS_TermNameService(&copy), 1);
}

}  // namespace

namespace {

// Two holders of one handle terminate it at the same time while its
// background thread walks a large tree: the one that stops the thread and
// the one that finds none must not free the tree under the walk (the
// sanitizer builds see any use after free).
TEST(ConcurrentTerm, TwoTermsWhileTheThreadWalks) {
  using namespace apitest;
  // A full check every 20 ms over 2,000 names: the thread is nearly always
  // between two steps of a walk.
  ScopedEnv env{{"NSCLIENT_CHECK_INTERVAL_MS", "20"},
                {"NSCLIENT_PROBE_INTERVAL_MS", "0"},
                {"NSCLIENT_CALL_TIMEOUT_MS", "3000"}};
  nstest::NsServer server;
  for (int round = 0; round < 3; ++round) {
    NSHandle original = nullptr;
    ASSERT_EQ(NS_InitNameService(OrbRef(), &original, IorKey(server).c_str(), true), 1);
    const NCKey context = Key("Walk" + std::to_string(round));
    for (int i = 0; i < 2000; ++i) {
      const NCKey name = Key("N" + std::to_string(i));
      ASSERT_EQ(NS_Register(original, &context, &name, LiveObject()), 1);
    }
    NSHandle copy = NS_DuplicateNameService(original);
    ASSERT_NE(copy, nullptr);
    std::atomic<int> ready{0};
    auto term = [&ready](NSHandle h) {
      ++ready;
      while (ready.load() < 2) {
      }
      NS_TermNameService(&h);
    };
    std::thread first(term, original);
    std::thread second(term, copy);
    first.join();
    second.join();
  }
}

}  // namespace
