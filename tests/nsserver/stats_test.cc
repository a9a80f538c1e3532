// nsserver's statistics file: connections accepted, requests counted by
// operation, exceptions sent, and the final line written when it stops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "nstest/harness.h"

namespace {

using nstest::ParseName;
using Counters = std::map<std::string, unsigned long long>;

// The last complete line of the file as key=value pairs; empty when none.
Counters LastLine(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line)) {
    if (!in.eof()) last = line;  // a line without its newline is not done
  }
  Counters fields;
  std::istringstream words(last);
  std::string word;
  while (words >> word) {
    size_t eq = word.find('=');
    if (eq != std::string::npos) fields[word.substr(0, eq)] = std::stoull(word.substr(eq + 1));
  }
  return fields;
}

// Waits until the last line has `key` at `value` or more; returns that line,
// or the last one read at the deadline.
Counters WaitForCounter(const std::string& path, const std::string& key,
                        unsigned long long value) {
  Counters line;
  nstest::WaitFor(
      [&] {
        line = LastLine(path);
        return line.count(key) != 0 && line[key] >= value;
      },
      std::chrono::seconds(10), std::chrono::milliseconds(20));
  return line;
}

class StatsFileTest : public ::testing::Test {
 protected:
  StatsFileTest()
      : m_path(::testing::TempDir() + "nsserver-stats-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name()),
        m_server(Options(m_path)) {}
  ~StatsFileTest() override { std::remove(m_path.c_str()); }

  static nstest::NsServer::Options Options(const std::string& path) {
    std::remove(path.c_str());
    nstest::NsServer::Options options;
    options.extraArgs = {"--stats-file", path, "--stats-interval-ms", "50"};
    return options;
  }

  // The line after the server answered; the harness's own calls are in it.
  Counters Baseline() { return WaitForCounter(m_path, "pid", 1); }

  const std::string m_path;
  nstest::NsServer m_server;
};

TEST_F(StatsFileTest, CountsRequestsByOperationAndTheExceptionsSent) {
  // The corbaloc key forwards to the root's full reference: a first call
  // follows the forward, so that the counted calls below go straight to
  // the root. The baseline is a line written after that call.
  CosNaming::NamingContext_var root = m_server.Root();
  EXPECT_FALSE(root->_non_existent());
  const Counters forwarded = WaitForCounter(m_path, "_non_existent", 1);
  Counters before = WaitForCounter(m_path, "up_ms", forwarded.at("up_ms") + 100);
  ASSERT_EQ(static_cast<unsigned long long>(m_server.pid()), before["pid"]);
  CosNaming::NamingContext_var made = root->bind_new_context(ParseName("s"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_THROW(CORBA::Object_var(root->resolve(ParseName("missing"))),
                 CosNaming::NamingContext::NotFound);
  }
  CosNaming::BindingList_var bindings;
  CosNaming::BindingIterator_var iterator;
  root->list(100, bindings, iterator);
  EXPECT_FALSE(root->_non_existent());

  Counters after = WaitForCounter(m_path, "_non_existent", before["_non_existent"] + 1);
  const std::map<std::string, unsigned long long> expected = {
      {"bind_new_context", 1}, {"resolve", 3}, {"list", 1},  {"_non_existent", 1},
      {"exceptions", 3},       {"bind", 0},    {"rebind", 0}};
  for (const auto& [key, delta] : expected) {
    EXPECT_EQ(before[key] + delta, after[key]) << key;
  }
  EXPECT_GE(after["requests"], before["requests"] + 6);
}

TEST_F(StatsFileTest, CountsTheConnectionOfEachClientProcess) {
  Counters before = Baseline();
  const std::string nameclt = nstest::FindProgram("nameclt");
  for (int i = 0; i < 2; ++i) {
    nstest::ProgramResult result = nstest::RunProgram(
        {nameclt, "-ORBInitRef", "NameService=" + m_server.RootCorbaloc(), "list"});
    ASSERT_EQ(0, result.exitCode);
  }
  Counters after = WaitForCounter(m_path, "list", before["list"] + 2);
  EXPECT_EQ(before["accepts"] + 2, after["accepts"]);
  EXPECT_EQ(before["list"] + 2, after["list"]);
}

TEST_F(StatsFileTest, WritesAFinalLineWhenStopped) {
  Counters before = Baseline();
  EXPECT_EQ(0u, before["final"]);
  ASSERT_EQ(0, m_server.Stop());
  Counters last = LastLine(m_path);
  EXPECT_EQ(1u, last["final"]);
  EXPECT_EQ(before["pid"], last["pid"]);
  EXPECT_GE(last["requests"], before["requests"]);
  EXPECT_GE(last["up_ms"], before["up_ms"]);
}

}  // namespace
