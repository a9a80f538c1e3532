// The nsctl process runner and the CosNaming seeding helpers of the tests.
#include "nsctl_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "nstest/orb.h"
#include "nstest/servers.h"

namespace nsctltest {

namespace {

using Clock = std::chrono::steady_clock;

// The test process's directory for the cluster cache, removed at exit.
class CacheDirectory : public ::testing::Environment {
 public:
  // Calling Path() here creates the directory once, before any test runs, through the
  // function-local static. An empty path means mkdtemp failed, and TearDown then removes nothing.
  void SetUp() override { Path(); }
  // The cache file and its ".lock" file are unlinked before rmdir, because rmdir fails on a
  // directory that still holds files.
  void TearDown() override {
    if (Path().empty()) return;
    unlink(ClusterCachePath().c_str());
    unlink((ClusterCachePath() + ".lock").c_str());
    rmdir(Path().c_str());
  }
  static const std::string& Path() {
    // The lambda runs only once, so every caller in the process gets the same directory, for
    // example "/tmp/nsctl-tests-Ab12Cd".
    static const std::string dir = [] {
      char name[] = "/tmp/nsctl-tests-XXXXXX";
      return mkdtemp(name) ? std::string(name) : std::string();
    }();
    return dir;
  }
};
::testing::Environment* const g_cacheDirectory =
    ::testing::AddGlobalTestEnvironment(new CacheDirectory);

// ServedObject gives this id as its primary interface, and its _is_a accepts it.
constexpr const char* kServedRepoId = "IDL:test.nsclient.org/Nsctl/Service:1.0";

class ServedObject : public PortableServer::DynamicImplementation {
 public:
  // A request that is dispatched to invoke fails with NO_IMPLEMENT. References to this servant are
  // used only through what the ORB answers itself (existence, _is_a).
  void invoke(CORBA::ServerRequest_ptr) override { throw CORBA::NO_IMPLEMENT(); }
  char* _primary_interface(const PortableServer::ObjectId&, PortableServer::POA_ptr) override {
    return CORBA::string_dup(kServedRepoId);
  }
  // Answered here: omniORB's own _is_a of a dynamic servant keeps the
  // primary interface's text it asked for (a leak of omniORB's).
  CORBA::Boolean _is_a(const char* id) override {
    return std::strcmp(id, kServedRepoId) == 0 ||
           std::strcmp(id, "IDL:omg.org/CORBA/Object:1.0") == 0;
  }
};

}  // namespace

// Every child gets this file through NSCLIENT_CLUSTER_CACHE. The nsctl runs of one test process
// therefore share one cache, apart from the user's own.
std::string ClusterCachePath() { return CacheDirectory::Path() + "/clusters"; }

Nsctl::Nsctl(const std::vector<std::string>& args, const Env& env, const std::string& input,
             const std::string& program) {
  // With O_CLOEXEC, the pipe ends that a child does not dup2 onto 0 to 2 close at execv. dup2
  // clears the flag on the copies it makes, so stdin, stdout and stderr survive.
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> argv = {std::string(NSCLIENT_BIN_DIR) + "/" + program};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string cache = ClusterCachePath();
  m_pid = fork();
  if (m_pid < 0) throw std::runtime_error("fork");
  if (m_pid == 0) {
    // The child is killed when the test process dies, so a crashed test leaves no nsctl or
    // nsserver running.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The caller's settings are removed first and the `env` loop runs after. A test's own values
    // therefore win over both.
    unsetenv("NSCLIENT_SERVER");
    unsetenv("NSCLIENT_TRACE");
    unsetenv("NSCLIENT_TRACE_FILE");
    setenv("NSCLIENT_CLUSTER_CACHE", cache.c_str(), 1);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> raw;
    // &a[0] gives the writable char* that execv's argv needs. The strings live in the child's copy
    // of argv until execv replaces the image.
    for (std::string& a : argv) raw.push_back(&a[0]);
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    // This is reached only when execv fails. _exit skips the forked copy's exit handlers, and Wait
    // then reports 127.
    _exit(127);
  }
  // The input fits the pipe's buffer: written at once, then its end.
  close(in[0]);
  // This stays in effect for the whole test process. A child that exits before reading stdin then
  // makes write fail with EPIPE instead of killing the test.
  if (!input.empty()) signal(SIGPIPE, SIG_IGN);  // an early end is an EPIPE, not the test's end
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
    // The process ended already; its output tells.
  }
  // Closing the write end gives the child end of file on stdin. The parent must also close out[1]
  // and err[1], or Pump would never see end of file on those pipes.
  close(in[1]);
  close(out[1]);
  close(err[1]);
  m_outFd = out[0];
  m_errFd = err[0];
}

Nsctl::~Nsctl() {
  // m_status stays -1 until the child is reaped. Only a child still unreaped is killed and waited
  // for here.
  if (m_pid > 0 && m_status == -1) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &m_status, 0);
  }
  if (m_outFd >= 0) close(m_outFd);
  if (m_errFd >= 0) close(m_errFd);
}

// The return value is true after one successful read or when the deadline passed. It is false only
// once both descriptors are closed. A read of 0 (end of file) or an error closes that descriptor.
bool Nsctl::Pump(Clock::time_point until) {
  while (m_outFd >= 0 || m_errFd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    struct pollfd fds[2];
    int n = 0;
    for (int fd : {m_outFd, m_errFd})
      if (fd >= 0) fds[n++] = {fd, POLLIN, 0};
    // A deadline that has passed still reads what is there already.
    if (poll(fds, n, left.count() > 0 ? static_cast<int>(left.count()) : 0) <= 0) {
      // Poll returned nothing or was interrupted before the deadline, so try again.
      if (left.count() <= 0) return true;
      continue;
    }
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      const bool isOut = fds[i].fd == m_outFd;
      if (got > 0) {
        (isOut ? m_out : m_err).append(buffer, static_cast<size_t>(got));
        // Returning after each read lets WaitForStdout check for its text as soon as it arrives.
        return true;  // let the caller look at the new output
      }
      close(fds[i].fd);
      (isOut ? m_outFd : m_errFd) = -1;
    }
  }
  return false;
}

bool Nsctl::WaitForStdout(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (m_out.find(text) == std::string::npos) {
    // The last check covers text that arrived on the read just before the deadline or the end of
    // file.
    if (Clock::now() >= deadline || !Pump(deadline)) return m_out.find(text) != std::string::npos;
  }
  return true;
}

void Nsctl::Drain() {
  // A deadline of now makes poll wait zero milliseconds. The loop ends when nothing more is ready
  // or both pipes have closed.
  while (Pump(Clock::now()) && (m_outFd >= 0 || m_errFd >= 0)) {
    struct pollfd fds[2];
    int n = 0;
    for (int fd : {m_outFd, m_errFd})
      if (fd >= 0) fds[n++] = {fd, POLLIN, 0};
    if (poll(fds, n, 0) <= 0) return;
  }
}

void Nsctl::Signal(int sig) {
  // Only an unreaped child is signalled, so a pid the system has reused is never hit.
  if (m_pid > 0 && m_status == -1) kill(m_pid, sig);
}

int Nsctl::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // The loop pumps until both pipes close (Pump is false) or the deadline passes.
  while (Pump(deadline) && Clock::now() < deadline) {
  }
  if (m_status == -1) {
    // Both pipes closed: the process is ending; else the deadline passed.
    for (;;) {
      // Checks every 10 ms whether the child has exited. At the deadline the child is killed and
      // reaped, and -1 is returned.
      const pid_t done = waitpid(m_pid, &m_status, WNOHANG);
      if (done == m_pid) break;
      if (Clock::now() >= deadline) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &m_status, 0);
        return -1;
      }
      struct timespec pause = {0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
  // A child ended by a signal has no exit status, so it gives -1, like one killed at the deadline.
  return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

Json Result::json() const {
  Json document;
  try {
    // When parsing fails, the test records a non-fatal failure and gets a null document, so it
    // goes on to its other checks.
    document = Json::parse(out);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "stdout is no JSON document (" << e.what() << "):\n" << out;
  }
  return document;
}

Result RunNsctl(const std::vector<std::string>& args, const Env& env,
                std::chrono::milliseconds timeout, const std::string& input,
                const std::string& program) {
  Nsctl process(args, env, input, program);
  Result result;
  result.exitCode = process.Wait(timeout);
  result.out = process.out();
  result.err = process.err();
  return result;
}

void BindPath(CosNaming::NamingContext_ptr root, const std::string& name,
              CORBA::Object_ptr object) {
  // For "a/b/c", the contexts "a" and "a/b" are created in that order, and then the object is
  // bound at the full name. rebind replaces an object that is already there.
  const CosNaming::Name full = nstest::ParseName(name);
  CosNaming::Name prefix;
  // `i + 1 < length` leaves out the last component, which is the binding itself and not a context.
  for (CORBA::ULong i = 0; i + 1 < full.length(); ++i) {
    prefix.length(i + 1);
    prefix[i] = full[i];
    try {
      CosNaming::NamingContext_var created = root->bind_new_context(prefix);
    } catch (const CosNaming::NamingContext::AlreadyBound&) {
      // Made by an earlier binding.
    }
  }
  root->rebind(full, object);
}

bool IsBound(CosNaming::NamingContext_ptr root, const std::string& name) {
  try {
    // Any CORBA exception counts as "not bound", a communication failure as well as NotFound.
    CORBA::Object_var found = root->resolve(nstest::ParseName(name));
    return true;
  } catch (const CORBA::Exception&) {
    return false;
  }
}

CORBA::Object_ptr LiveObject() {
  ServedObject* servant = new ServedObject;
  // The POA's active object map keeps the servant. _remove_ref drops the reference from `new`. The
  // caller owns the returned reference.
  PortableServer::ObjectId_var id = nstest::TestPoa()->activate_object(servant);
  servant->_remove_ref();
  return nstest::TestPoa()->id_to_reference(id);
}

CORBA::Object_ptr DeadObject() {
  const std::string where =
      "corbaloc:iiop:1.2@127.0.0.1:" + std::to_string(nstest::FreeLoopbackPort()) + "/Nothing";
  // string_to_object opens no connection, so nothing is contacted until the reference is used.
  return nstest::TestOrb()->string_to_object(where.c_str());
}

std::string Ior(CORBA::Object_ptr object) {
  CORBA::String_var text = nstest::TestOrb()->object_to_string(object);
  return text.in();
}

bool HasErrorLine(const std::string& err, int code) {
  const std::string prefix =
      code < 0 ? "nsctl: error " : "nsctl: error " + std::to_string(code) + ": ";
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    // Only the start of each line is compared. In "lib: x\nnsctl: error 3: y" the second line, at
    // offset 7, matches.
    if (err.compare(start, prefix.size(), prefix) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string UniqueName(const std::string& base) {
  static std::atomic<int> counter{0};
  // The pid keeps names apart across test processes that share a name server, and the counter
  // keeps them apart within one process. For example, "Ops" becomes "Ops4242x1", then "Ops4242x2".
  return base + std::to_string(getpid()) + "x" + std::to_string(++counter);
}

}  // namespace nsctltest
