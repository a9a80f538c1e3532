// Tracing: levels and output from the environment, placeholders, sinks,
// soft assertions, and tracing from many threads.
#include "trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// Collects the lines that reach the sink while it lives.
class SinkCapture {
 public:
  // The sink is installed for the object's lifetime and may run on other threads, hence the mutex
  // around the vector.
  SinkCapture() {
    SetTraceSink([this](const TraceRecord& r) {
      std::lock_guard<std::mutex> guard(m_mutex);
      m_records.push_back(r);
    });
  }
  // The lambda captures this, so it must be removed before the members die. An empty sink turns
  // tracing back off when no level is set, as SinkReceivesEveryLine checks.
  ~SinkCapture() { SetTraceSink(TraceSink()); }
  // A copy is returned under the lock, so the caller can inspect it while tracing goes on.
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
  // A sink left by an earlier test would keep tracing on, so it is cleared explicitly before
  // g_traceIsOff is checked.
  SetTraceSink(TraceSink());
  EXPECT_TRUE(g_traceIsOff.load());
}

TEST(Trace, FormatPlaceholders) {
  EXPECT_EQ(STraceFormat("plain"), "plain");
  // Numbered placeholders take arguments by position and may appear in any order. %s and %d take
  // them in sequence, %% gives one percent sign, and a stray % stays as written.
  EXPECT_EQ(STraceFormat("a %1 b %2", "x", 7), "a x b 7");
  EXPECT_EQ(STraceFormat("%2 then %1", "x", "y"), "y then x");
  EXPECT_EQ(STraceFormat("%s and %d", "name", -3), "name and -3");
  EXPECT_EQ(STraceFormat("%d%%", 50), "50%");
  EXPECT_EQ(STraceFormat("pattern a%b", "unused"), "pattern a%b");
  // UTF-16 arguments, whether SWCharString or a literal, come out as UTF-8.
  EXPECT_EQ(STraceFormat("%1", SWCharString(u"\u00e9")), "\xc3\xa9");
  EXPECT_EQ(STraceFormat("%1", u"wide"), "wide");
  // A null pattern yields an empty string.
  EXPECT_EQ(STraceFormat(nullptr), "");
}

TEST(Trace, SinkReceivesEveryLine) {
  unsetenv("NSCLIENT_TRACE");
  unsetenv("NSCLIENT_TRACE_FILE");
  ReloadTraceSettings();
  {
    // Installing a sink alone turns tracing on, and with no NSCLIENT_TRACE level the sink receives
    // every level, 0 and 9 alike.
    SinkCapture capture;
    EXPECT_FALSE(g_traceIsOff.load());
    STRACE(0, "test", "level zero %1", 1);
    STRACE(9, "test", "level nine %s/%s", "a", "b");
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, 0);
    EXPECT_EQ(records[0].source, "test");
    EXPECT_EQ(records[0].message, "level zero 1");
    // line holds the source line of the STRACE call, so any positive value passes.
    EXPECT_GT(records[0].line, 0);
    EXPECT_EQ(records[1].level, 9);
    EXPECT_EQ(records[1].message, "level nine a/b");
  }
  EXPECT_TRUE(g_traceIsOff.load());
}

TEST(Trace, SoftAssertionReportsAndGoesOn) {
  SinkCapture capture;
  bool reached = false;
  // A failed assertion traces at level 0 as "ASSERT(text)" followed by the optional extra text,
  // and execution continues, as `reached` proves.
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
  // Without extra text the message has no trailing space.
  EXPECT_EQ(records[1].message, "ASSERT(rc)");
}

TEST(Trace, LevelAndFileFromEnvironment) {
  // mkstemp fills in XXXXXX in place and creates the file, and the descriptor is closed because
  // the trace output opens the file by its name.
  char path[] = "/tmp/nsclient-trace-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  setenv("NSCLIENT_TRACE", "2", 1);
  setenv("NSCLIENT_TRACE_FILE", path, 1);
  ReloadTraceSettings();
  EXPECT_FALSE(g_traceIsOff.load());
  // Level 2 lets levels up to 2 through and blocks 3.
  EXPECT_TRUE(ShouldTrace_slowpath(2, "t", 1));
  EXPECT_FALSE(ShouldTrace_slowpath(3, "t", 1));
  STRACE(1, "envtest", "written %1", "yes");
  STRACE(3, "envtest", "not written");
  // Resetting restores tracing off for later tests.
  unsetenv("NSCLIENT_TRACE");
  unsetenv("NSCLIENT_TRACE_FILE");
  ReloadTraceSettings();
  EXPECT_TRUE(g_traceIsOff.load());

  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  // A file line carries the level as "L1" and the source before a colon, and each message ends
  // with a newline.
  EXPECT_NE(text.find("L1 envtest:"), std::string::npos) << text;
  EXPECT_NE(text.find("written yes\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("not written"), std::string::npos) << text;
  unlink(path);
}

// This test checks only that four writers and a thread swapping the sink finish together; how many
// lines reach a sink depends on timing.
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
  // The last sink captures `seen` by reference, so it is cleared before `seen` goes out of scope.
  SetTraceSink(TraceSink());
  SUCCEED() << seen.load() << " lines reached a sink";
}

}  // namespace
