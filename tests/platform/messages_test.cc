// The message texts and the system log: every standard text is there, and
// SLog fills placeholders, feeds its sink and never blocks, with or
// without a log daemon that reads.
#include "messages.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "trace.h"

namespace {

TEST(Messages, StandardTexts) {
  for (unsigned c : {0u, 2u, 7u, 21u, 26u, 31u, 32u, 33u, 34u, 35u, 36u, 37u, 44u, 45u, 47u, 48u}) {
    const SWCharString text = SResManager::LoadStringW(47520 + c);
    EXPECT_FALSE(text.isEmpty()) << c;
    EXPECT_EQ(text.find(u"no text is available"), SWCharString::npos) << c;
  }
  for (unsigned id : {33000u, 48104u, 48105u, 49964u}) {
    const SWCharString text = SResManager::LoadStringW(id);
    EXPECT_EQ(text.find(u"no text is available"), SWCharString::npos) << id;
  }
  EXPECT_EQ(SResManager::LoadStringW(47520).str(), u"No error.");
  EXPECT_EQ(SResManager::LoadStringW(33000).str(), u"%1");
  EXPECT_NE(SResManager::LoadStringW(48105).find(u"%1"), SWCharString::npos);
  const SWCharString unknown = SResManager::LoadStringW(12345);
  EXPECT_NE(unknown.find(u"12345"), SWCharString::npos);
}

TEST(SLog, FeedsTheSinkAndFillsPlaceholders) {
  std::vector<std::tuple<int, int, unsigned, std::vector<SWCharString>>> entries;
  SetSLogSink([&](int level, int category, unsigned id, const std::vector<SWCharString>& s) {
    entries.emplace_back(level, category, id, s);
  });
  std::vector<std::string> traced;
  SetTraceSink([&](const TraceRecord& r) { traced.push_back(r.message); });
  SLog(0, 14, 33000, {SResManager::LoadStringW(48104)});
  SLog(0, 2, 48105, {u"@cluster"});
  SetSLogSink(SLogSink());
  SetTraceSink(TraceSink());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(std::get<0>(entries[0]), 0);
  EXPECT_EQ(std::get<1>(entries[0]), 14);
  EXPECT_EQ(std::get<2>(entries[0]), 33000u);
  ASSERT_EQ(std::get<3>(entries[0]).size(), 1u);
  EXPECT_EQ(std::get<3>(entries[0])[0].str(), SResManager::LoadStringW(48104).str());
  EXPECT_EQ(std::get<2>(entries[1]), 48105u);
  bool tracedFilled = false;
  for (const std::string& line : traced)
    if (line.find("requested connection to @cluster") != std::string::npos) tracedFilled = true;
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
