// Linked into every test executable: before the first test, the process
// gets a private temporary directory that holds its cluster cache and the
// path of its system log socket (where nothing listens, so log entries are
// dropped). No test reads or rewrites the runner's own cluster cache or
// writes to the host's system log. The directory is removed at the end.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

class IsolatedEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/nsclient-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      // Without a private directory the tests must not fall back to the
      // runner's own files.
      std::perror("mkdtemp");
      std::abort();
    }
    m_dir = pattern;
    setenv("NSCLIENT_CLUSTER_CACHE", (m_dir + "/clusters").c_str(), 1);
    setenv("NSCLIENT_SYSLOG_SOCKET", (m_dir + "/no-syslog").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
  }

 private:
  std::string m_dir;
};

::testing::Environment* const g_isolatedEnvironment =
    ::testing::AddGlobalTestEnvironment(new IsolatedEnvironment);

}  // namespace
