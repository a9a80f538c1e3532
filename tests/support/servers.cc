// The life of a test name server: temporary directory, start with retry
// on a taken port, stop, kill, freeze and restart.
#include "nstest/servers.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "nstest/orb.h"

namespace nstest {
namespace {

// Generous: the sanitizer builds start processes slowly.
constexpr std::chrono::seconds kStartTimeout(60);

std::string MakeTempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/nstest-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  return pattern;
}

}  // namespace

NameServer::NameServer(int port) : m_port(port), m_dir(MakeTempDir()) {}

NameServer::~NameServer() {
  m_process.Kill();
  std::error_code ignored;
  std::filesystem::remove_all(m_dir, ignored);
}

std::string NameServer::RootCorbaloc() const {
  if (!m_tls) return nstest::RootCorbaloc(m_port);
  return "corbaloc:ssliop:1.2@127.0.0.1:" + std::to_string(m_port) + "/NameService";
}

CosNaming::NamingContext_ptr NameServer::Root() const {
  CORBA::Object_var obj = TestOrb()->string_to_object(RootCorbaloc().c_str());
  return CosNaming::NamingContext::_unchecked_narrow(obj);
}

bool NameServer::Answers(std::chrono::milliseconds timeout) const {
  try {
    CORBA::Object_var root = TestOrb()->string_to_object(RootCorbaloc().c_str());
    CORBA::Object_var probe = WithCallTimeout(root, timeout);
    return !probe->_non_existent();
  } catch (const CORBA::Exception&) {
    return false;
  }
}

void NameServer::Freeze() { m_process.Signal(SIGSTOP); }

void NameServer::Thaw() { m_process.Signal(SIGCONT); }

int NameServer::ExitCode() const {
  int status = m_process.waitStatus();
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int NameServer::Stop(std::chrono::milliseconds grace) {
  if (!m_process.Running()) return ExitCode();
  m_process.Signal(SIGTERM);
  m_process.Signal(SIGCONT);  // a frozen server must run to handle it
  if (!m_process.WaitExit(Clock::now() + grace)) {
    m_process.Kill();
    return -1;
  }
  return ExitCode();
}

int NameServer::WaitForExit(std::chrono::milliseconds timeout) {
  if (!m_process.WaitExit(Clock::now() + timeout)) return -1;
  return ExitCode();
}

void NameServer::Start() {
  if (m_process.Running()) throw std::logic_error("server still running; Stop or Kill it first");
  LaunchOnThisPort(Clock::now() + kStartTimeout);
}

void NameServer::LaunchOnThisPort(Clock::time_point deadline) {
  // The port may be held for a while yet: by the process that was killed
  // until it is reaped, or by another test's process that picked it
  // meanwhile. Try again until the deadline.
  for (;;) {
    try {
      Launch(deadline);
      return;
    } catch (const std::runtime_error&) {
      if (Clock::now() >= deadline) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

void NameServer::Restart() {
  Stop();
  Start();
}

void NameServer::FirstStart(bool portChosen) {
  if (portChosen) {
    LaunchOnThisPort(Clock::now() + kStartTimeout);
    return;
  }
  const Clock::time_point deadline = Clock::now() + kStartTimeout;
  for (;;) {
    try {
      Launch(deadline);
      return;
    } catch (const std::runtime_error&) {
      // Another process may have taken the port since it was picked.
      if (Clock::now() >= deadline) throw;
      m_port = FreeLoopbackPort();
    }
  }
}

}  // namespace nstest
