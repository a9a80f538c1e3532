// Tracing, soft assertions, message texts and the system log.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>
#include <tuple>
#include <vector>

#include "messages.h"
#include "trace.h"

namespace {

// Collects the lines that reach the sink while it lives.
class SinkCapture {
 public:
  SinkCapture() {
    SetTraceSink([this](const TraceRecord& r) {
      std::lock_guard<std::mutex> guard(m_mutex);
      m_records.push_back(r);
    });
  }
  ~SinkCapture() { SetTraceSink(TraceSink()); }
  std::vector<TraceRecord> records() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_records;
  }

 private:
  std::mutex m_mutex;
  std::vector<TraceRecord> m_records;
};

TEST(Trace, OffByDefault) {
  unsetenv("NSCLIENT_TRACE");
  unsetenv("NSCLIENT_TRACE_FILE");
  ReloadTraceSettings();
  SetTraceSink(TraceSink());
  EXPECT_TRUE(g_traceIsOff.load());
}

TEST(Trace, FormatPlaceholders) {
  EXPECT_EQ(STraceFormat("plain"), "plain");
  EXPECT_EQ(STraceFormat("a %1 b %2", "x", 7), "a x b 7");
  EXPECT_EQ(STraceFormat("%2 then %1", "x", "y"), "y then x");
  EXPECT_EQ(STraceFormat("%s and %d", "name", -3), "name and -3");
  EXPECT_EQ(STraceFormat("%d%%", 50), "50%");
  EXPECT_EQ(STraceFormat("pattern a%b", "unused"), "pattern a%b");
  EXPECT_EQ(STraceFormat("%1", SWCharString(u"\u00e9")), "\xc3\xa9");
  EXPECT_EQ(STraceFormat("%1", u"wide"), "wide");
  EXPECT_EQ(STraceFormat(nullptr), "");
}

TEST(Trace, SinkReceivesEveryLine) {
  unsetenv("NSCLIENT_TRACE");
  unsetenv("NSCLIENT_TRACE_FILE");
  ReloadTraceSettings();
  {
    SinkCapture capture;
    EXPECT_FALSE(g_traceIsOff.load());
    STRACE(0, "test", "level zero %1", 1);
    STRACE(9, "test", "level nine %s/%s", "a", "b");
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, 0);
    EXPECT_EQ(records[0].source, "test");
    EXPECT_EQ(records[0].message, "level zero 1");
    EXPECT_GT(records[0].line, 0);
    EXPECT_EQ(records[1].level, 9);
    EXPECT_EQ(records[1].message, "level nine a/b");
  }
  EXPECT_TRUE(g_traceIsOff.load());
}

TEST(Trace, SoftAssertionReportsAndGoesOn) {
  SinkCapture capture;
  bool reached = false;
  SOFT_ASSERT(1 + 1 == 3, "nsclient", "1 + 1 == 3", "arithmetic is broken");
  SOFT_ASSERT(true, "nsclient", "true");  // holds: nothing reported
  SOFT_ASSERT(false, "nsclient", "rc");
  reached = true;
  EXPECT_TRUE(reached);
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, 0);
  EXPECT_EQ(records[0].source, "nsclient");
  EXPECT_EQ(records[0].message, "ASSERT(1 + 1 == 3) arithmetic is broken");
  EXPECT_EQ(records[1].message, "ASSERT(rc)");
}

TEST(Trace, LevelAndFileFromEnvironment) {
  char path[] = "/tmp/nsclient-trace-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  setenv("NSCLIENT_TRACE", "2", 1);
  setenv("NSCLIENT_TRACE_FILE", path, 1);
  ReloadTraceSettings();
  EXPECT_FALSE(g_traceIsOff.load());
  EXPECT_TRUE(ShouldTrace_slowpath(2, "t", 1));
  EXPECT_FALSE(ShouldTrace_slowpath(3, "t", 1));
  STRACE(1, "envtest", "written %1", "yes");
  STRACE(3, "envtest", "not written");
  unsetenv("NSCLIENT_TRACE");
  unsetenv("NSCLIENT_TRACE_FILE");
  ReloadTraceSettings();
  EXPECT_TRUE(g_traceIsOff.load());

  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  EXPECT_NE(text.find("L1 envtest:"), std::string::npos) << text;
  EXPECT_NE(text.find("written yes\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("not written"), std::string::npos) << text;
  unlink(path);
}

TEST(Trace, ConcurrentTracingAndSinkChanges) {
  std::atomic<int> seen{0};
  std::atomic<bool> done{false};
  std::thread toggler([&] {
    while (!done) {
      SetTraceSink([&](const TraceRecord&) { ++seen; });
      SetTraceSink(TraceSink());
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([] {
      for (int i = 0; i < 2000; ++i) STRACE(5, "mt", "line %1", i);
    });
  for (auto& w : writers) w.join();
  done = true;
  toggler.join();
  SetTraceSink(TraceSink());
  SUCCEED() << seen.load() << " lines reached a sink";
}

TEST(Messages, StandardTexts) {
  SResManager::Initialize();
  for (unsigned c : {0u, 2u, 7u, 21u, 26u, 31u, 32u, 33u, 34u, 35u, 36u, 37u, 44u, 45u, 47u, 48u}) {
    const SWCharString text = SResManager::LoadStringW(47520 + c, 0);
    EXPECT_FALSE(text.isEmpty()) << c;
    EXPECT_EQ(text.find(u"no text is available"), SWCharString::npos) << c;
  }
  for (unsigned id : {33000u, 48104u, 48105u, 49964u}) {
    const SWCharString text = SResManager::LoadStringW(id, 0);
    EXPECT_EQ(text.find(u"no text is available"), SWCharString::npos) << id;
  }
  EXPECT_EQ(SResManager::LoadStringW(47520, 0).str(), u"No error.");
  EXPECT_EQ(SResManager::LoadStringW(33000, 0).str(), u"%1");
  EXPECT_NE(SResManager::LoadStringW(48105, 0).find(u"%1"), SWCharString::npos);
  const SWCharString unknown = SResManager::LoadStringW(12345, 0);
  EXPECT_NE(unknown.find(u"12345"), SWCharString::npos);
  SResManager::Terminate();
}

TEST(SLog, FeedsTheSinkAndFillsPlaceholders) {
  std::vector<std::tuple<int, int, unsigned, std::vector<SWCharString>>> entries;
  SetSLogSink([&](int level, int category, unsigned id, const std::vector<SWCharString>& s) {
    entries.emplace_back(level, category, id, s);
  });
  SinkCapture capture;
  SLogger::Initialize();
  SLog(0, 14, 33000, {SResManager::LoadStringW(48104, 0)});
  SLog(0, 2, 48105, {u"@cluster"});
  SLogger::Terminate();
  SetSLogSink(SLogSink());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(std::get<0>(entries[0]), 0);
  EXPECT_EQ(std::get<1>(entries[0]), 14);
  EXPECT_EQ(std::get<2>(entries[0]), 33000u);
  ASSERT_EQ(std::get<3>(entries[0]).size(), 1u);
  EXPECT_EQ(std::get<3>(entries[0])[0].str(), SResManager::LoadStringW(48104, 0).str());
  EXPECT_EQ(std::get<2>(entries[1]), 48105u);
  bool tracedFilled = false;
  for (const auto& r : capture.records())
    if (r.message.find("requested connection to @cluster") != std::string::npos) tracedFilled = true;
  EXPECT_TRUE(tracedFilled);
}

// Runs `f` on another thread; true when it returned before the deadline.
template <typename F>
bool ReturnsBefore(F f, std::chrono::seconds deadline) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> future = done->get_future();
  std::thread([f, done] {
    f();
    done->set_value();
  }).detach();
  return future.wait_for(deadline) == std::future_status::ready;
}

TEST(SLog, NeverBlocksWithoutADaemon) {
  // Nothing listens at the socket path (the test environment points it at
  // a private path), so every entry is dropped.
  EXPECT_TRUE(ReturnsBefore(
      [] {
        for (int i = 0; i < 1000; ++i) SLog(1, 3, 33000, {u"no daemon"});
      },
      std::chrono::seconds(60)));
}

TEST(SLog, NeverBlocksWhenTheDaemonDoesNotRead) {
  // A "daemon" that binds the socket but never reads: its queue fills up.
  char dir[] = "/tmp/nsclient-slog-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/log";
  const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  struct sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr), 0);
  SetSLogSocketPath(path);
  EXPECT_TRUE(ReturnsBefore(
      [] {
        for (int i = 0; i < 5000; ++i) SLog(0, 3, 33000, {u"a full queue must not block"});
      },
      std::chrono::seconds(60)));
  // Something arrived: the entries are in the syslog format.
  char buf[512] = {};
  const ssize_t n = recv(fd, buf, sizeof buf - 1, MSG_DONTWAIT);
  ASSERT_GT(n, 0);
  EXPECT_EQ(buf[0], '<');
  EXPECT_NE(std::string(buf).find("nsclient["), std::string::npos);
  EXPECT_NE(std::string(buf).find("a full queue must not block"), std::string::npos);
  SetSLogSocketPath(std::string());
  close(fd);
  unlink(path.c_str());
  rmdir(dir);
}

}  // namespace
