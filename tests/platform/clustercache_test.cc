// The on-disk cluster cache: lookups, quoting, permissions, damage and
// concurrent writers in separate processes.
#include "clustercache.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "socket.h"
#include "trace.h"

namespace {

// Each test gets its own fresh directory. The cache file lies in a "sub" directory that does not
// exist yet, so the cache code has to create it.
class ClusterCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable array rather than a
    // literal.
    char dir[] = "/tmp/nsclient-cache-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_path = m_dir + "/sub/clusters";
  }
  void TearDown() override {
    // m_dir stays empty when SetUp's ASSERT failed, which keeps rm -rf from running on a bad path.
    if (!m_dir.empty()) std::system(("rm -rf '" + m_dir + "'").c_str());
  }
  std::string ReadFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteFile(const std::string& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
  }
  // Splits a member list into unquoted names, as the connection code does.
  static std::vector<std::u16string> Members(const SWCharString& list) {
    // The list is split on raw ';' and then each entry is unquoted. This works because ';' inside
    // a name is written as \s (see ClusterSetToListQuotesAndOrders). Entries that are empty once
    // unquoted are dropped, so "x;;y;" gives x and y.
    std::vector<std::u16string> out;
    SWCharString rest = list;
    while (!rest.isEmpty()) {
      const size_t semi = rest.find(u';');
      const SWCharString entry = semi == SWCharString::npos ? rest : rest.left(semi);
      const SWCharString name = SocksHelpers::UnquoteForRegistry(entry);
      if (!name.isEmpty()) out.push_back(name.str());
      // The last entry has no ';' after it; making rest empty ends the loop.
      rest = semi == SWCharString::npos ? SWCharString() : rest.mid(semi + 1);
    }
    return out;
  }
  static SWCharString ListOf(std::initializer_list<const char16_t*> names) {
    // The set ignores case, so names that differ only in case count as one, and the list follows
    // the set's order.
    std::set<SWCharStringCI> set;
    for (const char16_t* n : names) set.insert(SWCharStringCI(n));
    SWCharString list;
    CAPSClusterCacheManager::ClusterSetToList(set, list);
    return list;
  }

  std::string m_dir, m_path;
};

TEST(ClusterCacheNames, IsClusterName) {
  EXPECT_TRUE(CAPSClusterCacheManager::IsClusterName(u"@prod"));
  // Only the leading '@' decides. A bare "@" is a cluster name, while a leading space or an '@'
  // later in the text is not.
  EXPECT_TRUE(CAPSClusterCacheManager::IsClusterName(u"@"));
  EXPECT_FALSE(CAPSClusterCacheManager::IsClusterName(u"prod"));
  EXPECT_FALSE(CAPSClusterCacheManager::IsClusterName(u"prod@host:1"));
  EXPECT_FALSE(CAPSClusterCacheManager::IsClusterName(u" @prod"));
  EXPECT_FALSE(CAPSClusterCacheManager::IsClusterName(u""));
}

TEST(ClusterCacheNames, DefaultLocation) {
  // Both variables are saved. Each is put back only if it was set before; otherwise the unsetenv
  // calls below leave it unset, as it was.
  const char* saved = std::getenv("NSCLIENT_CLUSTER_CACHE");
  const std::string savedValue = saved ? saved : "";
  const char* savedXdg = std::getenv("XDG_CACHE_HOME");
  const std::string savedXdgValue = savedXdg ? savedXdg : "";

  setenv("NSCLIENT_CLUSTER_CACHE", "/some/where/file", 1);
  // The explicit variable wins. Without it the path is XDG_CACHE_HOME plus /nsclient/clusters.
  // Without either, the path only has to contain /.cache/nsclient/clusters.
  EXPECT_EQ(CAPSClusterCacheManager().path(), "/some/where/file");
  unsetenv("NSCLIENT_CLUSTER_CACHE");
  setenv("XDG_CACHE_HOME", "/xdg", 1);
  EXPECT_EQ(CAPSClusterCacheManager().path(), "/xdg/nsclient/clusters");
  unsetenv("XDG_CACHE_HOME");
  const std::string p = CAPSClusterCacheManager().path();
  EXPECT_NE(p.find("/.cache/nsclient/clusters"), std::string::npos) << p;

  if (saved) setenv("NSCLIENT_CLUSTER_CACHE", savedValue.c_str(), 1);
  if (savedXdg) setenv("XDG_CACHE_HOME", savedXdgValue.c_str(), 1);
}

TEST(ClusterCacheNames, ClusterSetToListQuotesAndOrders) {
  std::set<SWCharStringCI> set;
  set.insert(u"b:1");
  set.insert(u"A;1");
  SWCharString list;
  CAPSClusterCacheManager::ClusterSetToList(set, list);
  // Case is ignored when sorting, so "A;1" comes before "b:1". Its ';' is written as \s so that it
  // cannot split the list.
  EXPECT_EQ(list.str(), u"A\\s1;b:1");
  // An empty set makes the output empty, replacing the text the earlier call left in list.
  CAPSClusterCacheManager::ClusterSetToList(std::set<SWCharStringCI>(), list);
  EXPECT_TRUE(list.isEmpty());
}

TEST_F(ClusterCacheTest, MissingFileReadsAsEmpty) {
  CAPSClusterCacheManager cache(m_path);
  SWCharString cluster, list;
  // A missing file is not an error: lookups by cluster name and by member name both return false.
  EXPECT_FALSE(cache.GetCachedMembers(SWCharStringCI(u"@prod"), cluster, list));
  EXPECT_FALSE(cache.GetCachedMembers(SWCharStringCI(u"host:1"), cluster, list));
}

TEST_F(ClusterCacheTest, UpdateAndLookUp) {
  CAPSClusterCacheManager cache(m_path);
  ASSERT_TRUE(cache.UpdateCache(u"@prod", ListOf({u"h1:2809", u"H2:2809"}), true));
  ASSERT_TRUE(cache.UpdateCache(u"@test", ListOf({u"t1:1"}), true));

  SWCharString cluster, list;
  // The lookup ignores case, but the stored spellings come back, both "@prod" and "H2:2809".
  ASSERT_TRUE(cache.GetCachedMembers(SWCharStringCI(u"@PROD"), cluster, list));
  EXPECT_EQ(cluster.str(), u"@prod");
  EXPECT_EQ(Members(list), (std::vector<std::u16string>{u"h1:2809", u"H2:2809"}));

  // By member name, ignoring case.
  ASSERT_TRUE(cache.GetCachedMembers(SWCharStringCI(u"h2:2809"), cluster, list));
  EXPECT_EQ(cluster.str(), u"@prod");
  ASSERT_TRUE(cache.GetCachedMembers(SWCharStringCI(u"t1:1"), cluster, list));
  EXPECT_EQ(cluster.str(), u"@test");
  EXPECT_FALSE(cache.GetCachedMembers(SWCharStringCI(u"other:1"), cluster, list));
  EXPECT_FALSE(cache.GetCachedMembers(SWCharStringCI(u"@other"), cluster, list));

  // Replacing an entry, and removing it with an empty list.
  ASSERT_TRUE(cache.UpdateCache(u"@Prod", ListOf({u"h3:1"}), false));
  ASSERT_TRUE(cache.GetCachedMembers(SWCharStringCI(u"@prod"), cluster, list));
  EXPECT_EQ(Members(list), std::vector<std::u16string>{u"h3:1"});
  EXPECT_FALSE(cache.GetCachedMembers(SWCharStringCI(u"h1:2809"), cluster, list));
  // An empty list deletes the entry, and the other cluster stays.
  ASSERT_TRUE(cache.UpdateCache(u"@prod", u"", true));
  EXPECT_FALSE(cache.GetCachedMembers(SWCharStringCI(u"@prod"), cluster, list));
  EXPECT_TRUE(cache.GetCachedMembers(SWCharStringCI(u"@test"), cluster, list));
  // An update with an empty cluster name is refused.
  EXPECT_FALSE(cache.UpdateCache(u"", ListOf({u"x:1"}), true));

  // Another manager on the same file sees the same content.
  CAPSClusterCacheManager other(m_path);
  EXPECT_TRUE(other.GetCachedMembers(SWCharStringCI(u"t1:1"), cluster, list));
}

TEST_F(ClusterCacheTest, OwnerOnlyPermissions) {
  // With umask 0, the mode bits checked below come from the cache code alone. The old mask is
  // restored right after the write.
  const mode_t old = umask(0);
  CAPSClusterCacheManager cache(m_path);
  ASSERT_TRUE(cache.UpdateCache(u"@prod", ListOf({u"h:1"}), true));
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(m_path.c_str(), &st), 0);
  // The file and the lock file, which is the path plus ".lock", are 0600, and the directory that
  // was created is 0700.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((m_dir + "/sub").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((m_path + ".lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ClusterCacheTest, AnyNameSurvivesTheRoundTrip) {
  // These names hold the list separator, tab, newline, backslash, quotes, and characters outside
  // ASCII, including one encoded as a surrogate pair.
  const std::vector<std::u16string> names = {u"semi;colon:1", u"tab\tname",  u"new\nline",
                                             u"back\\slash",  u"\"quoted\"", u"\u00e9\U0001F600",
                                             u"plain:2809"};
  std::set<SWCharStringCI> set;
  for (const auto& n : names) set.insert(SWCharStringCI(n));
  SWCharString list;
  CAPSClusterCacheManager::ClusterSetToList(set, list);
  // The cluster name itself holds a tab, a ';' and a newline, so the name written on the line must
  // be escaped as well.
  const std::u16string clusterName = u"@odd\tcluster;name\n";
  CAPSClusterCacheManager cache(m_path);
  ASSERT_TRUE(cache.UpdateCache(clusterName, list, true));
  ASSERT_TRUE(cache.UpdateCache(u"@second", ListOf({u"s:1"}), true));

  SWCharString cluster, back;
  ASSERT_TRUE(cache.GetCachedMembers(SWCharStringCI(clusterName), cluster, back));
  EXPECT_EQ(cluster.str(), clusterName);
  std::vector<std::u16string> got = Members(back);
  std::vector<std::u16string> want;
  for (const auto& n : set) want.push_back(n.str());
  EXPECT_EQ(got, want);
  // Each member, whatever its characters, must lead back to the cluster it was stored under.
  for (const auto& n : names) {
    ASSERT_TRUE(cache.GetCachedMembers(SWCharStringCI(n), cluster, back))
        << SWCharString(n).toUtf8();
    EXPECT_EQ(cluster.str(), clusterName);
  }
  // The file stays one header plus one line per cluster.
  const std::string text = ReadFile(m_path);
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  // One header plus two clusters makes 3 newlines. A tab or newline written raw from any name
  // would change the count or split a line.
  EXPECT_EQ(lines, 3u) << text;
}

TEST_F(ClusterCacheTest, RawSeparatorsInAListKeepTheFileWellFormed) {
  CAPSClusterCacheManager cache(m_path);
  // The list is passed raw, not built with ClusterSetToList. The raw tab and newline still must
  // not break the file's lines, and the list still splits into two members on ';'.
  ASSERT_TRUE(cache.UpdateCache(u"@raw", u"a\tb;c\nd", true));
  SWCharString cluster, list;
  ASSERT_TRUE(cache.GetCachedMembers(SWCharStringCI(u"@raw"), cluster, list));
  EXPECT_EQ(Members(list), (std::vector<std::u16string>{u"a\tb", u"c\nd"}));
}

// Lists written by hand (or by another program) keep their members when
// another cluster's update rewrites the file.
TEST_F(ClusterCacheTest, HandWrittenListsKeepTheirMembersThroughAnUpdate) {
  const std::vector<std::string> lists = {
      "\\\tu0\\",      // a backslash before a raw tab, a trailing backslash
      "a\\\\\tb;c",    // an escaped backslash, then a raw tab
      "\"q:1\";r\\s",  // a quoted entry, an escaped ";"
      "x;;y;",         // empty entries
  };
  CAPSClusterCacheManager cache(m_path);
  // The first update creates the "sub" directory, which WriteFile needs before it can write the
  // file by hand.
  ASSERT_TRUE(cache.UpdateCache(u"@other", ListOf({u"o:0"}), true));  // makes the directory
  for (const std::string& list : lists) {
    SCOPED_TRACE(list);
    // The layout is a header line, then one line per cluster: the name, a tab, then the list.
    WriteFile(m_path, "# nsclient cluster cache 1\n@hand\t" + list + "\n");
    SWCharString cluster, before, after;
    ASSERT_TRUE(cache.GetCachedMembers(SWCharStringCI(u"@hand"), cluster, before));
    // Updating a different cluster rewrites the whole file, and the hand-written line must keep
    // the same members through that rewrite.
    ASSERT_TRUE(cache.UpdateCache(u"@other", ListOf({u"o:1"}), true));
    ASSERT_TRUE(cache.GetCachedMembers(SWCharStringCI(u"@hand"), cluster, after));
    EXPECT_EQ(Members(after), Members(before));
  }
}

TEST_F(ClusterCacheTest, NameInSeveralClustersThrows) {
  CAPSClusterCacheManager cache(m_path);
  ASSERT_TRUE(cache.UpdateCache(u"@one", ListOf({u"shared:1", u"a:1"}), true));
  // "SHARED:1" equals "shared:1" with case ignored, so this name now belongs to two clusters.
  ASSERT_TRUE(cache.UpdateCache(u"@two", ListOf({u"SHARED:1", u"b:1"}), true));
  SWCharString cluster, list;
  // Only the shared name throws MultiClusterException; a member found in just one cluster still
  // resolves.
  EXPECT_THROW(cache.GetCachedMembers(SWCharStringCI(u"shared:1"), cluster, list),
               MultiClusterException);
  EXPECT_TRUE(cache.GetCachedMembers(SWCharStringCI(u"a:1"), cluster, list));
  EXPECT_EQ(cluster.str(), u"@one");
  // A cluster name is never ambiguous.
  EXPECT_TRUE(cache.GetCachedMembers(SWCharStringCI(u"@two"), cluster, list));
}

TEST_F(ClusterCacheTest, DamagedFileReadsAsEmptyWithATrace) {
  CAPSClusterCacheManager cache(m_path);
  ASSERT_TRUE(cache.UpdateCache(u"@prod", ListOf({u"h:1"}), true));

  std::mutex mutex;
  std::vector<std::string> traces;
  // Every trace message is collected under the mutex; the loop below checks them only after the
  // lookups.
  SetTraceSink([&](const TraceRecord& r) {
    std::lock_guard<std::mutex> g(mutex);
    traces.push_back(r.message);
  });
  // The cases are a missing header, a line with no tab, a last line without a newline, stray raw
  // bytes, NUL bytes, an empty cluster name, and a name that becomes empty once unquoted.
  const std::vector<std::string> damaged = {
      "garbage without header\n",
      "# nsclient cluster cache 1\nno tab on this line\n",
      "# nsclient cluster cache 1\n@prod\th\\s1",  // no final newline: truncated
      std::string("# nsclient cluster cache 1\n@prod\t\xff\xfe\n"),
      std::string("\0\0\0\0", 4),
      "# nsclient cluster cache 1\n\tmissing-name\n",
      "# nsclient cluster cache 1\n\"\"\tname-empty-once-unquoted\n",
  };
  for (const auto& text : damaged) {
    WriteFile(m_path, text);
    traces.clear();
    SWCharString cluster, list;
    // A damaged file reads as having no entries: nothing is found by cluster name or by member
    // name.
    EXPECT_FALSE(cache.GetCachedMembers(SWCharStringCI(u"@prod"), cluster, list));
    EXPECT_FALSE(cache.GetCachedMembers(SWCharStringCI(u"h:1"), cluster, list));
    bool traced = false;
    {
      std::lock_guard<std::mutex> g(mutex);
      // Any message containing "damaged" counts as the required trace.
      for (const auto& t : traces) traced |= t.find("damaged") != std::string::npos;
    }
    EXPECT_TRUE(traced) << "no trace for a damaged file";
    // The next update replaces the damaged content.
    ASSERT_TRUE(cache.UpdateCache(u"@new", ListOf({u"n:1"}), true));
    EXPECT_TRUE(cache.GetCachedMembers(SWCharStringCI(u"n:1"), cluster, list));
  }
  // The sink is reset before the captured locals go out of scope, so later traces cannot reach
  // them.
  SetTraceSink(TraceSink());

  // An empty file is simply empty.
  WriteFile(m_path, "");
  SWCharString cluster, list;
  EXPECT_FALSE(cache.GetCachedMembers(SWCharStringCI(u"@new"), cluster, list));
}

TEST_F(ClusterCacheTest, ConcurrentWritersInTwoProcesses) {
  // Each writer runs 40 rounds over 8 clusters of its own, 320 updates in all.
  constexpr int kClusters = 8, kRounds = 40;
  auto writer = [&](char tag) {
    CAPSClusterCacheManager cache(m_path);
    for (int round = 0; round < kRounds; ++round) {
      for (int c = 0; c < kClusters; ++c) {
        const std::string name = std::string("@") + tag + std::to_string(c);
        const std::string member =
            std::string(1, tag) + std::to_string(c) + "-r" + std::to_string(round) + ":1";
        std::set<SWCharStringCI> set;
        set.insert(SWCharString::fromUtf8(member));
        set.insert(SWCharString::fromUtf8(std::string("fixed;") + tag + std::to_string(c)));
        SWCharString list;
        CAPSClusterCacheManager::ClusterSetToList(set, list);
        // The third argument is true in rounds 0, 5, 10 and so on up to 35. The first failed
        // update ends the writer with false.
        if (!cache.UpdateCache(SWCharString::fromUtf8(name), list, round % 5 == 0)) return false;
      }
    }
    return true;
  };
  std::vector<pid_t> children;
  for (char tag : {'a', 'b'}) {
    // Each writer runs in its own process, so the lock must work across processes, not only across
    // threads.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // _exit skips the atexit handlers and the test framework's teardown in the child. Its status
    // carries only the writer's result.
    if (pid == 0) _exit(writer(tag) ? 0 : 1);
    children.push_back(pid);
  }
  // Meanwhile this process reads: it never sees a damaged file.
  std::atomic<int> damagedSeen{0};
  SetTraceSink([&](const TraceRecord& r) {
    if (r.message.find("damaged") != std::string::npos) ++damagedSeen;
  });
  CAPSClusterCacheManager reader(m_path);
  int running = static_cast<int>(children.size());
  std::vector<int> statuses;
  // If the writers pass this deadline, they are killed and reaped, the sink is reset, and FAIL
  // returns from the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (running > 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      for (pid_t pid : children) {
        if (pid <= 0) continue;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      SetTraceSink(TraceSink());
      FAIL() << "the writers did not finish";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SWCharString cluster, list;
    // The result is ignored. These reads run only so that a half-written file, seen while the
    // writers work, would raise a "damaged" trace.
    reader.GetCachedMembers(SWCharStringCI(u"@a0"), cluster, list);
    for (pid_t& pid : children) {
      if (pid <= 0) continue;
      int status = 0;
      // WNOHANG polls without blocking. A reaped pid is set to 0 so it is not waited for again or
      // killed at the deadline.
      if (waitpid(pid, &status, WNOHANG) == pid) {
        statuses.push_back(status);
        pid = 0;
        --running;
      }
    }
  }
  SetTraceSink(TraceSink());
  for (int status : statuses) {
    // A normal exit with status 0 means every UpdateCache call in that child returned true.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(damagedSeen.load(), 0);

  // The end file is well-formed and holds both writers' clusters with
  // their last round.
  const std::string text = ReadFile(m_path);
  std::istringstream lines(text);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "# nsclient cluster cache 1");
  int entries = 0;
  while (std::getline(lines, line)) {
    EXPECT_NE(line.find('\t'), std::string::npos) << line;
    ++entries;
  }
  // Two writers with 8 clusters each leave 16 entry lines after the header.
  EXPECT_EQ(entries, 2 * kClusters);
  for (char tag : {'a', 'b'}) {
    for (int c = 0; c < kClusters; ++c) {
      SWCharString cluster, list;
      const std::string name = std::string("@") + tag + std::to_string(c);
      ASSERT_TRUE(reader.GetCachedMembers(SWCharString::fromUtf8(name), cluster, list)) << name;
      const std::string last =
          std::string(1, tag) + std::to_string(c) + "-r" + std::to_string(kRounds - 1) + ":1";
      const auto members = Members(list);
      // Each list holds exactly the last round's member and the fixed member. The check accepts
      // the last round's member in either position.
      ASSERT_EQ(members.size(), 2u);
      EXPECT_TRUE(members[0] == SWCharString::fromUtf8(last).str() ||
                  members[1] == SWCharString::fromUtf8(last).str())
          << name;
    }
  }
  // No temporary files are left behind.
  const std::string listing = m_dir + "/sub";
  int stray = 0;
  if (DIR* d = opendir(listing.c_str())) {
    // Any entry with ".tmp." in its name counts as a leftover; "." and ".." never match.
    while (dirent* e = readdir(d))
      stray += std::string(e->d_name).find(".tmp.") != std::string::npos;
    closedir(d);
  }
  EXPECT_EQ(stray, 0);
}

}  // namespace
