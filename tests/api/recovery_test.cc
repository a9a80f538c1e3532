// Recovery against real name servers that fail: killed under load and
// restarted empty, killed while the handle is idle, frozen, a whole
// cluster stopped and started again; switching targets; paths that cannot
// be replayed; and the per-thread error record. Short check intervals and
// call timeouts come from the environment, as operators set them.
#include <gtest/gtest.h>
#include <omniORB4/CORBA.h>
#include <omniORB4/internal/orbParameters.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api_support.h"
#include "nstest/wait.h"

namespace {

using namespace apitest;
using Clock = std::chrono::steady_clock;
using nstest::WaitFor;
using std::chrono::milliseconds;

constexpr int kIntervalMs = 300;
constexpr int kTimeoutMs = 1500;

// Sets the handle settings for the handles a test creates, and puts the
// defaults back at the end.
struct ShortPeriods {
  ShortPeriods() {
    setenv("NSCLIENT_CHECK_INTERVAL_MS", std::to_string(kIntervalMs).c_str(), 1);
    setenv("NSCLIENT_VERIFY_INTERVAL_MS", std::to_string(kIntervalMs).c_str(), 1);
    setenv("NSCLIENT_CALL_TIMEOUT_MS", std::to_string(kTimeoutMs).c_str(), 1);
    unsetenv("QVNNODEAUTHID");
  }
  ~ShortPeriods() {
    unsetenv("NSCLIENT_CHECK_INTERVAL_MS");
    unsetenv("NSCLIENT_VERIFY_INTERVAL_MS");
    unsetenv("NSCLIENT_CALL_TIMEOUT_MS");
  }
};

void FreezeAndWait(nstest::NameServer& server) {
  server.Freeze();
  ASSERT_TRUE(WaitFor([&] { return Stopped(server.pid()); }, milliseconds(10000)));
}

// Milliseconds that `call` took.
long long Timed(const std::function<void()>& call) {
  const auto start = Clock::now();
  call();
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

std::string MemberKey(const nstest::NameServer& server) {
  return "127.0.0.1:" + std::to_string(server.port());
}

std::string CmsName(NSHandle handle) {
  char16_t buffer[128] = {};
  NS_GetCMSName(handle, buffer, 128);
  return Ascii(buffer);
}

// True when the object registered under `path` (dots for levels) is bound
// in `server`, as the library lays it out.
bool ObjectBound(const nstest::NameServer& server, const std::string& path) {
  std::string name = path;
  for (char& c : name)
    if (c == '.') c = '/';
  CORBA::Object_var found = ResolveRaw(server, name + "/" + Pid() + "/emptynodeid");
  return !CORBA::is_nil(found);
}

// --- kill and restart under load ---

// One worker's names: each is registered or unregistered in turn, every
// call retried until the library says it holds, so the desired state of
// each name is known at the end.
struct Worker {
  int id = 0;
  std::vector<bool> bound;
  bool stalled = false;
};

std::string WorkerName(int worker, int n) {
  return "Load.W" + std::to_string(worker) + ".N" + std::to_string(n);
}

void RunWorker(NSHandle handle, Worker& w, const std::atomic<bool>& stop) {
  constexpr int kNames = 6;
  w.bound.assign(kNames, false);
  for (int round = 0; !stop; ++round) {
    const int n = round % kNames;
    const std::string path = WorkerName(w.id, n);
    NCKey context = Key(path.substr(0, path.rfind('.')));
    NCKey name = Key(path.substr(path.rfind('.') + 1));
    const bool registering = !w.bound[n];
    const auto deadline = Clock::now() + milliseconds(30000);
    for (;;) {
      long long took = 0;
      int result = 0;
      uint32_t code = 0;
      took = Timed([&] {
        if (registering)
          result = (round / kNames) % 2 == 0 ? NS_Register(handle, &context, &name, LiveObject())
                                             : NS_Reregister(handle, &context, &name, LiveObject());
        else
          result = NS_Unregister(handle, &context, &name);
        if (result == 0) code = GetLastError(handle).code;
      });
      // No exported call waits much longer than one call timeout.
      if (took > 3 * kTimeoutMs + 1000) w.stalled = true;
      EXPECT_TRUE(result == 1 || code != NS_OK) << "a failure reported as success";
      if (result == 1 || (registering && code == NS_ERR_ALREADY_BOUND) ||
          (!registering && code == NS_ERR_NOT_FOUND))
        break;
      if (Clock::now() > deadline) {
        w.stalled = true;
        return;
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    w.bound[n] = registering;
    if (round % 4 == 0) {
      NCKey all = Key("Load.W" + std::to_string(w.id) + ".%");
      Naming_Context_Info* items = nullptr;
      uint32_t count = 0;
      NS_FindNSItems(handle, &EmptyKey(), &all, &items, &count);
      NS_Release(&items);
    }
  }
}

void KillAndRestartUnderLoad(nstest::NsServer& server, const std::u16string& key) {
  Handle handle(key, true);
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
  constexpr int kWorkers = 8;
  std::vector<Worker> workers(kWorkers);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kWorkers; ++i) {
    workers[i].id = i;
    threads.emplace_back([&, i] { RunWorker(handle, workers[i], stop); });
  }
  for (int restart = 0; restart < 10; ++restart) {
    std::this_thread::sleep_for(milliseconds(150));  // let the workers run between kills
    server.Kill();
    server.Start();
  }
  std::this_thread::sleep_for(milliseconds(300));
  stop = true;
  for (std::thread& t : threads) t.join();
  for (const Worker& w : workers) EXPECT_FALSE(w.stalled) << "worker " << w.id;
  // The background thread puts back what the last restart lost.
  const bool settled = WaitFor(
      [&] {
        for (const Worker& w : workers)
          for (size_t n = 0; n < w.bound.size(); ++n)
            if (ObjectBound(server, WorkerName(w.id, static_cast<int>(n))) != w.bound[n])
              return false;
        return true;
      },
      milliseconds(2 * kIntervalMs + 3 * kTimeoutMs + 5000));
  EXPECT_TRUE(settled);
  for (const Worker& w : workers)
    for (size_t n = 0; n < w.bound.size(); ++n)
      EXPECT_EQ(ObjectBound(server, WorkerName(w.id, static_cast<int>(n))), w.bound[n])
          << WorkerName(w.id, static_cast<int>(n));
}

TEST(Recovery, KillAndRestartUnderLoadByIor) {
  ShortPeriods periods;
  nstest::NsServer server;
  KillAndRestartUnderLoad(server, IorKey(server));
}

TEST(Recovery, KillAndRestartUnderLoadByServerKey) {
  ShortPeriods periods;
  nstest::NsServer server;
  KillAndRestartUnderLoad(server, U16(MemberKey(server)));
}

// omniNames restarted on an empty data directory: the background thread
// creates the contexts again and puts every registration back.
TEST(Recovery, OmniNamesRestartedEmptyGetsEverythingBack) {
  ShortPeriods periods;
  nstest::OmniNames server;
  Handle handle(IorKey(server), true);
  ASSERT_EQ(handle.initResult(), 1);
  const std::vector<std::string> paths = {"A.B.One", "A.B.Two", "C.Three"};
  for (const std::string& path : paths) {
    NCKey context = Key(path.substr(0, path.rfind('.')));
    NCKey name = Key(path.substr(path.rfind('.') + 1));
    ASSERT_EQ(NS_Register(handle, &context, &name, LiveObject()), 1) << GetLastError(handle).text;
  }
  server.Kill();
  server.WipeData();
  server.Start();
  EXPECT_TRUE(WaitFor(
      [&] {
        for (const std::string& path : paths)
          if (!ObjectBound(server, path)) return false;
        return true;
      },
      milliseconds(2 * kIntervalMs + 2 * kTimeoutMs + 2000)));
}

// --- clusters ---

struct ClusterFixture : ::testing::Test {
  ShortPeriods periods;
  std::vector<std::unique_ptr<nstest::NsServer>> members = nstest::StartNsCluster("rc", 3);
  void SetUp() override {
    // A connection by member name puts the cluster into the cache.
    Handle learn(U16(MemberKey(*members[0])));
    ASSERT_EQ(learn.initResult(), 1) << GetLastError(learn).text;
  }
  nstest::NsServer* Member(const std::string& cms) {
    for (auto& m : members)
      if (MemberKey(*m) == cms) return m.get();
    return nullptr;
  }
};

TEST_F(ClusterFixture, IdleDeathMovesToASurvivor) {
  Handle handle(u"@rc", true);
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
  NCKey context = Key("Idle");
  NCKey before = Key("Before");
  ASSERT_EQ(NS_Register(handle, &context, &before, LiveObject()), 1);
  nstest::NsServer* connected = Member(CmsName(handle));
  ASSERT_NE(connected, nullptr) << CmsName(handle);
  connected->Kill();
  // The retry rule reconnects to a survivor for the very next call.
  NCKey after = Key("After");
  EXPECT_EQ(NS_Register(handle, &context, &after, LiveObject()), 1) << GetLastError(handle).text;
  nstest::NsServer* now = nullptr;
  EXPECT_TRUE(WaitFor(
      [&] {
        now = Member(CmsName(handle));
        return now != nullptr && now != connected && ObjectBound(*now, "Idle.Before") &&
               ObjectBound(*now, "Idle.After");
      },
      milliseconds(2 * kIntervalMs + 2 * kTimeoutMs + 2000)))
      << CmsName(handle);
}

TEST_F(ClusterFixture, FullOutageKeepsTheClusterFindable) {
  Handle handle(u"@rc", true);
  ASSERT_EQ(handle.initResult(), 1);
  for (auto& m : members) m->Kill();
  // Every member fails while the handle tries them.
  NCKey name = Key("During");
  EXPECT_EQ(NS_Register(handle, &EmptyKey(), &name, LiveObject()), 0);
  EXPECT_NE(GetLastError(handle).code, NS_OK);
  for (auto& m : members) m->Start();
  // A new process finds the cluster through the cache...
  Handle fresh(u"@rc");
  EXPECT_EQ(fresh.initResult(), 1) << GetLastError(fresh).text;
  // ...and the old handle comes back by itself, with its registration.
  EXPECT_TRUE(WaitFor(
      [&] {
        nstest::NsServer* m = Member(CmsName(handle));
        return m != nullptr && ObjectBound(*m, "During");
      },
      milliseconds(2 * kIntervalMs + 4 * kTimeoutMs + 3000)));
}

// --- a frozen server ---

TEST(Recovery, FrozenServerNeverHoldsACallerLongerThanTheTimeout) {
  ShortPeriods periods;
  nstest::NsServer server;
  NSHandle handle = nullptr;
  ASSERT_EQ(NS_InitNameService(OrbRef(), &handle, IorKey(server).c_str(), true), 1);
  NCKey name = Key("Cold");
  ASSERT_EQ(NS_Register(handle, &EmptyKey(), &name, LiveObject()), 1);
  FreezeAndWait(server);
  const long long bound = kTimeoutMs + 1000;
  NCKey other = Key("Frozen");
  EXPECT_LE(Timed([&] { EXPECT_EQ(NS_Register(handle, &EmptyKey(), &other, LiveObject()), 0); }),
            bound);
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_SYSTEM_EXCEPTION);
  // The text says that the call timed out (omniORB raises TIMEOUT for it).
  const std::string timedOutText = GetLastError(handle).text;
  EXPECT_TRUE(timedOutText.find("timeout") != std::string::npos ||
              timedOutText.find("timed out") != std::string::npos)
      << timedOutText;
  NCKey all = Key("%");
  Naming_Context_Info* items = nullptr;
  uint32_t count = 0;
  EXPECT_LE(Timed([&] { NS_FindNSItems(handle, &EmptyKey(), &all, &items, &count); }), bound);
  NS_Release(&items);
  EXPECT_LE(Timed([&] { EXPECT_EQ(NS_Reconnect(handle, nullptr), 0); }), bound);
  server.Thaw();
  EXPECT_TRUE(WaitFor([&] { return NS_Reconnect(handle, nullptr) == 1; }, milliseconds(10000)));
  // (The frozen server runs the timed-out bind once thawed: "Frozen" may be
  // bound now, so the check uses a new name.)
  NCKey thawed = Key("Thawed");
  EXPECT_EQ(NS_Register(handle, &EmptyKey(), &thawed, LiveObject()), 1)
      << GetLastError(handle).text;
  // Termination while the background thread waits on the frozen server.
  FreezeAndWait(server);
  std::this_thread::sleep_for(milliseconds(kIntervalMs + 100));  // let a cycle start its check
  EXPECT_LE(Timed([&] { EXPECT_EQ(NS_TermNameService(&handle), 1); }), bound);
  server.Thaw();
}

// --- switching targets ---

TEST(Recovery, ReconnectWithAnotherKeySwitchesServers) {
  ShortPeriods periods;
  nstest::NsServer a, b;
  struct Case {
    const char* label;
    std::function<std::u16string()> key;
  };
  const Case cases[] = {
      {"IOR", [&] { return IorKey(b); }},
      {"server key", [&] { return U16(MemberKey(b)); }},
      {"iiop", [&] { return IiopKey(b.port()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Handle handle(U16(MemberKey(a)));
    ASSERT_EQ(handle.initResult(), 1);
    ASSERT_EQ(CmsName(handle), MemberKey(a));
    ASSERT_EQ(NS_Reconnect(handle, c.key().c_str()), 1) << GetLastError(handle).text;
    const std::string label = std::string("Switched") + std::to_string(&c - cases);
    NCKey name = Key(label);
    ASSERT_EQ(NS_Register(handle, &EmptyKey(), &name, LiveObject()), 1);
    EXPECT_TRUE(ObjectBound(b, label));
    EXPECT_FALSE(ObjectBound(a, label));
    // The server reached is named only when it was reached by name.
    EXPECT_EQ(CmsName(handle), std::string(c.label) == "server key" ? MemberKey(b) : "");
  }
}

TEST(Recovery, KeysThatNameNoServerOrCannotBeReachedFail) {
  ShortPeriods periods;
  nstest::NsServer a;
  nstest::OmniNames gone;
  const std::u16string goneKey = IorKey(gone);
  gone.Kill();
  struct Case {
    std::u16string key;
    uint32_t code;  // 0: any non-zero code
    bool keepsConnection;
  };
  const Case cases[] = {
      {u"proxy|", NS_ERR_INVALID_NAME, true},
      {u"zez:", NS_ERR_INVALID_NAME, true},
      {u"|", NS_ERR_INVALID_NAME, true},
      {u"IOR:zz", NS_OK, false},
      {goneKey, NS_OK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Ascii(c.key));
    Handle handle(U16(MemberKey(a)));
    ASSERT_EQ(handle.initResult(), 1);
    EXPECT_EQ(NS_Reconnect(handle, c.key.c_str()), 0);
    const uint32_t code = GetLastError(handle).code;
    if (c.code != NS_OK) {
      EXPECT_EQ(code, c.code);
    }
    EXPECT_NE(code, NS_OK);
    NCKey name = Key("AfterBadKey");
    EXPECT_EQ(NS_Register(handle, &EmptyKey(), &name, LiveObject()), c.keepsConnection ? 1 : 0);
    EXPECT_EQ(ObjectBound(a, "AfterBadKey"), c.keepsConnection);
    NS_Unregister(handle, &EmptyKey(), &name);
    // The same keys refuse a new handle with a reason.
    Handle fresh(c.key);
    EXPECT_EQ(fresh.initResult(), 0);
    EXPECT_NE(GetLastError(fresh).code, NS_OK);
  }
}

// --- paths with an empty name ---

TEST(Recovery, PathsWithAnEmptyNameAreRefusedBeforeAnythingHappens) {
  ShortPeriods periods;
  nstest::NsServer server;
  Handle handle(IorKey(server), true);
  ASSERT_EQ(handle.initResult(), 1);
  struct Case {
    const char* context;
    const char* name;
  };
  const Case cases[] = {{"", ".x"}, {"", "a..b"}, {"a.", "b"}, {".", "b"}, {"a", "b."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.context) + " + " + c.name);
    NCKey context = Key(c.context);
    NCKey name = Key(c.name);
    EXPECT_EQ(NS_Register(handle, &context, &name, LiveObject()), 0);
    EXPECT_EQ(GetLastError(handle).code, NS_ERR_INVALID_NAME);
    EXPECT_EQ(NS_Reregister(handle, &context, &name, LiveObject()), 0);
    EXPECT_EQ(NS_Unregister(handle, &context, &name), 0);
    EXPECT_EQ(GetLastError(handle).code, NS_ERR_INVALID_NAME);
  }
  // Nothing was recorded: a replay has nothing to do and nothing is bound.
  EXPECT_TRUE(NS_ReregisterAll(handle));
  CosNaming::NamingContext_var root = server.Root();
  CosNaming::BindingList_var list;
  CosNaming::BindingIterator_var it;
  root->list(100, list.out(), it.out());
  size_t ours = 0;
  for (CORBA::ULong i = 0; i < list->length(); ++i)
    if (std::string(list[i].binding_name[0].id.in()) != "TEV") ++ours;
  EXPECT_EQ(ours, 0u);
  // The background thread keeps running on the clean tree.
  std::this_thread::sleep_for(milliseconds(2 * kIntervalMs));
  NCKey fine = Key("Fine");
  EXPECT_EQ(NS_Register(handle, &EmptyKey(), &fine, LiveObject()), 1);
}

// --- the error record belongs to the calling thread ---

TEST(Recovery, EachThreadReadsItsOwnError) {
  ShortPeriods periods;
  nstest::NsServer server;
  Handle handle(IorKey(server), true);
  ASSERT_EQ(handle.initResult(), 1);
  NCKey missing = Key("NeverThere");
  ASSERT_EQ(NS_Unregister(handle, &EmptyKey(), &missing), 0);
  std::thread other([&] {
    // Another thread's success neither clears nor shows this one's failure.
    NCKey name = Key("Other");
    EXPECT_EQ(NS_Register(handle, &EmptyKey(), &name, LiveObject()), 1);
    EXPECT_EQ(GetLastError(handle).code, NS_OK);
    NCKey dup = Key("Other");
    EXPECT_EQ(NS_Register(handle, &EmptyKey(), &dup, LiveObject()), 0);
    EXPECT_EQ(GetLastError(handle).code, NS_ERR_ALREADY_BOUND);
  });
  other.join();
  // Several background cycles later the record is still this thread's.
  std::this_thread::sleep_for(milliseconds(3 * kIntervalMs));
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_NOT_FOUND);
}

}  // namespace

namespace {

using namespace apitest;

// The ORB-wide default code sets are written once, when the first handle
// is initialised, and never later while handles and the caller's threads
// use the ORB (ThreadSanitizer reports such a write against the reader).
TEST(Recovery, DefaultCodeSetsAreSetBeforeAnyHandleWorks) {
  nstest::OmniNames names;
  nstest::NsServer member;
  Handle handle(IorKey(names));
  ASSERT_EQ(handle.initResult(), 1);
  EXPECT_NE(omni::orbParameters::defaultWCharCodeSet, nullptr);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      const void* volatile seen = omni::orbParameters::defaultWCharCodeSet;
      (void)seen;
      std::this_thread::yield();
    }
  });
  // Wide-string calls through a server's factory.
  EXPECT_EQ(NS_Reconnect(handle, U16("127.0.0.1:" + std::to_string(member.port())).c_str()), 1)
      << GetLastError(handle).text;
  done = true;
  reader.join();
}

}  // namespace
