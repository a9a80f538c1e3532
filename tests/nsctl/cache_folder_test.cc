// The cluster cache's fallback folder. A process whose user has no home
// (no XDG_CACHE_HOME, no HOME, no home directory in the user database)
// keeps its cache in /tmp/nsclient-<uid>. Another local user may create
// that folder first and plant a cache that sends the process's
// registrations to a server of their choosing; so the folder is used only
// when it belongs to the process's user and nobody else can write to it,
// and it is created with mode 0700. nsctl runs here as a user id without
// an entry in the user database (the test needs root to switch to it);
// the planted cache names an nsserver of cluster "planted" that the test
// runs, standing in for the other user's server.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nsctl_runner.h"
#include "nstest/harness.h"

namespace nsctltest {
namespace {

// A user id that has no entry in the user database and no folder in /tmp.
uid_t UnknownUser() {
  for (uid_t uid = 50000 + static_cast<uid_t>(getpid() % 9000);; ++uid) {
    if (getpwuid(uid) == nullptr &&
        !std::filesystem::exists("/tmp/nsclient-" + std::to_string(uid)))
      return uid;
  }
}

struct UserRun {
  int exitCode = -1;
  std::string out, err;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs nsctl as `uid` with nothing in its environment but `env`.
UserRun RunNsctlAs(uid_t uid, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, const std::string& scratch) {
  std::vector<std::string> argv = {std::string(NSCLIENT_BIN_DIR) + "/nsctl"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> rawArgs, rawEnv;
  for (std::string& a : argv) rawArgs.push_back(a.data());
  rawArgs.push_back(nullptr);
  std::vector<std::string> envCopy = env;
  for (std::string& e : envCopy) rawEnv.push_back(e.data());
  rawEnv.push_back(nullptr);
  const std::string outPath = scratch + "/out", errPath = scratch + "/err";
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(126);
    execve(rawArgs[0], rawArgs.data(), rawEnv.data());
    _exit(127);
  }
  close(in);
  close(out);
  close(err);
  UserRun run;
  if (pid < 0) return run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.out = ReadAll(outPath);
  run.err = ReadAll(errPath);
  return run;
}

class FallbackFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run nsctl as another user";
    uid = UnknownUser();
    folder = "/tmp/nsclient-" + std::to_string(uid);
    char name[] = "/tmp/nsctl-folder-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    scratch = name;
    nstest::NsServer::Options options;
    options.cluster = "planted";
    planted = std::make_unique<nstest::NsServer>(options);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
  }
  // nsctl as the user without a home; a fresh process environment.
  UserRun Nsctl(const std::vector<std::string>& args) {
    return RunNsctlAs(uid, args,
                      {"PATH=/usr/bin:/bin", "NSCLIENT_CALL_TIMEOUT_MS=3000",
                       "NSCLIENT_SYSLOG_SOCKET=" + scratch + "/no-syslog"},
                      scratch);
  }
  // Creates the folder with a cache that names the planted server as the
  // only member of "@planted".
  void Plant(uid_t owner, mode_t mode) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string cache = folder + "/clusters";
    {
      std::ofstream out(cache);
      out << "# nsclient cluster cache 1\n@planted\t127.0.0.1:" << planted->port() << "\n";
    }
    ASSERT_EQ(chown(cache.c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(cache.c_str(), 0644), 0);
    ASSERT_EQ(chown(folder.c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(folder.c_str(), mode), 0);
  }
  bool PlantedHolds(const std::string& name) {
    CosNaming::NamingContext_var root = planted->Root();
    return IsBound(root, name);
  }

  uid_t uid = 0;
  std::string folder, scratch;
  std::unique_ptr<nstest::NsServer> planted;
};

TEST_F(FallbackFolder, IsUsedOnlyWhenPrivateToTheUser) {
  struct Case {
    const char* label;
    std::function<uid_t(uid_t)> owner;  // of the user running nsctl
    mode_t mode;
    bool used;
  };
  const Case cases[] = {
      {"owned by another user", [](uid_t) { return uid_t{0}; }, 0755, false},
      {"writable by others", [](uid_t self) { return self; }, 0777, false},
      {"writable by the group", [](uid_t self) { return self; }, 0770, false},
      {"the user's own, private", [](uid_t self) { return self; }, 0700, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    Plant(c.owner(uid), c.mode);
    const std::string name = "N" + std::to_string(n++);
    const UserRun run = Nsctl({"--server", "@planted", "register", "Planted." + name, "--context"});
    const std::string bound = "Planted/" + name;
    if (c.used) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_TRUE(PlantedHolds(bound));
    } else {
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_TRUE(HasErrorLine(run.err, 44)) << run.err;
      EXPECT_FALSE(PlantedHolds(bound)) << "the registration went where the planted cache said";
    }
  }

  // No folder yet: connecting by a member's name creates it, private.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  const UserRun run = Nsctl(
      {"--server", "127.0.0.1:" + std::to_string(planted->port()), "register", "Own", "--context"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0) << "no cache folder was created";
  EXPECT_EQ(st.st_uid, uid);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::exists(folder + "/clusters"));
}

}  // namespace
}  // namespace nsctltest
