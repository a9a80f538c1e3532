// fork/exec, signals and waiting for test child processes.
#include "nstest/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace nstest {

// A child still running is killed and reaped so that a failing test leaves no process behind, and
// then the pipe's read end is closed.
ChildProcess::~ChildProcess() {
  Kill();
  if (m_stdout >= 0) close(m_stdout);
}

void ChildProcess::Spawn(const std::vector<std::string>& argv, bool captureStdout,
                         const std::string& outputFile) {
  // Only an exited child may be replaced, and the previous run's pipe, buffered output and status
  // are reset first.
  if (Running()) throw std::runtime_error("child process already running");
  if (m_stdout >= 0) close(m_stdout);
  m_stdout = -1;
  m_buffer.clear();
  m_status = -1;

  // Everything the child needs is prepared here: between fork and exec
  // a multithreaded parent's child may only make async-signal-safe calls.
  std::vector<char*> args;
  // execv takes char*, hence the const_cast, and the pointers into argv stay valid until exec
  // because argv outlives this call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  // O_CLOEXEC keeps these descriptors out of exec'd images; the copy that dup2 puts on stdout does
  // not carry the flag.
  if (captureStdout && pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  int outFd = -1;
  if (!outputFile.empty()) {
    // The file is appended to, so restarts and several children add to it instead of overwriting
    // it.
    outFd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (outFd < 0) throw std::runtime_error("cannot open " + outputFile);
  }
  const pid_t parent = getpid();

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // If the test died between fork and prctl, the child has already been reparented and getppid
    // differs, so it exits instead of running orphaned.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the test died before prctl
    // Capture takes precedence over the output file for stdout. stderr goes to the file when one
    // is given, and otherwise stays the test's.
    if (captureStdout)
      dup2(pipeFds[1], STDOUT_FILENO);
    else if (outFd >= 0)
      dup2(outFd, STDOUT_FILENO);
    if (outFd >= 0) dup2(outFd, STDERR_FILENO);
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    execv(args[0], args.data());
    // Reached only when execv fails; RunProgram then reports exit code 127.
    _exit(127);
  }
  m_pid = pid;
  // The parent closes its write end; while any copy stays open, reads never see the end of the
  // stream after the child exits.
  if (outFd >= 0) close(outFd);
  if (captureStdout) {
    close(pipeFds[1]);
    m_stdout = pipeFds[0];
  }
}

void ChildProcess::Reap(int status) {
  m_status = status;
  m_pid = -1;
}

bool ChildProcess::Running() {
  if (m_pid <= 0) return false;
  int status = 0;
  // WNOHANG polls without blocking, and once the child has exited it is reaped here and its status
  // kept.
  pid_t rc = waitpid(m_pid, &status, WNOHANG);
  if (rc == m_pid) {
    Reap(status);
    return false;
  }
  return true;
}

void ChildProcess::Signal(int sig) {
  if (m_pid > 0) kill(m_pid, sig);
}

bool ChildProcess::WaitExit(Clock::time_point deadline) {
  // waitpid has no timeout, so exit is polled every 5 ms until the deadline.
  while (Running()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void ChildProcess::Kill() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGKILL);
  int status = 0;
  // Retried only when a signal interrupts the wait; after SIGKILL the blocking wait ends with the
  // child.
  while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  Reap(status);
}

bool ChildProcess::ReadLine(std::string& line, Clock::time_point deadline) {
  if (m_stdout < 0) return false;
  for (;;) {
    // Buffered lines are served before polling again, so one read that brings several lines yields
    // them over several calls.
    size_t nl = m_buffer.find('\n');
    if (nl != std::string::npos) {
      line = m_buffer.substr(0, nl);
      m_buffer.erase(0, nl + 1);
      return true;
    }
    // The remaining time is rounded down to milliseconds, so a deadline less than 1 ms away counts
    // as passed.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{m_stdout, POLLIN, 0};
    int rc = poll(&p, 1, static_cast<int>(left.count()));
    if (rc < 0 && errno == EINTR) continue;
    // On a timeout or poll error any partial line stays buffered for the next call.
    if (rc <= 0) return false;
    char chunk[512];
    ssize_t n = read(m_stdout, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // End of the stream: hand out a last line without its newline.
      if (m_buffer.empty()) return false;
      line.swap(m_buffer);
      m_buffer.clear();
      return true;
    }
    m_buffer.append(chunk, static_cast<size_t>(n));
  }
}

std::string FindProgram(const std::string& name) {
  const char* path = getenv("PATH");
  // An unset or empty PATH falls back to /usr/bin:/bin. An empty entry means the current
  // directory, so "a::b" tries a, then ., then b.
  std::string dirs = path && *path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    // For the last entry colon is npos, and substr takes the rest of the string.
    std::string dir = dirs.substr(start, colon == std::string::npos ? colon : colon - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  throw std::runtime_error(name + " not found in PATH");
}

ProgramResult RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  ProgramResult result;
  ChildProcess child;
  child.Spawn(argv, true, "");
  const Clock::time_point deadline = Clock::now() + timeout;
  std::string line;
  while (child.ReadLine(line, deadline)) result.output += line + "\n";
  if (child.WaitExit(deadline) && WIFEXITED(child.waitStatus())) {
    result.exitCode = WEXITSTATUS(child.waitStatus());
  }
  return result;
}

}  // namespace nstest
