// A child process of a test: started with fork/exec, dies with the test
// process (PR_SET_PDEATHSIG), and is killed and reaped when the object is
// destroyed, also when the test fails.
#ifndef NSTEST_CHILD_PROCESS_H
#define NSTEST_CHILD_PROCESS_H

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace nstest {

using Clock = std::chrono::steady_clock;

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] (a path). Its stdout goes to a pipe that ReadLine reads
  // when `captureStdout`, else to `outputFile` like its stderr; an empty
  // `outputFile` leaves the test's own streams. Throws std::runtime_error.
  void Spawn(const std::vector<std::string>& argv, bool captureStdout,
             const std::string& outputFile);

  pid_t pid() const { return m_pid; }
  // True while the process exists (a stopped process is running).
  bool Running();
  void Signal(int sig);
  // Waits for the exit until `deadline`; true when it has exited.
  bool WaitExit(Clock::time_point deadline);
  // SIGKILL and reap; nothing when not running.
  void Kill();
  // Raw wait status of the last exit (see WIFEXITED); -1 before any.
  int waitStatus() const { return m_status; }

  // One line of the captured stdout, without the newline; false at the
  // end of the stream or at the deadline.
  bool ReadLine(std::string& line, Clock::time_point deadline);

 private:
  void Reap(int status);

  pid_t m_pid = -1;
  int m_stdout = -1;
  int m_status = -1;
  std::string m_buffer;
};

// Full path of a program found in PATH; throws std::runtime_error.
std::string FindProgram(const std::string& name);

struct ProgramResult {
  int exitCode = -1;   // -1 when it did not exit normally in time
  std::string output;  // its stdout
};
// Runs a program (argv[0] a path) to its end, capturing its stdout; stderr
// stays the test's. Killed at the deadline.
ProgramResult RunProgram(const std::vector<std::string>& argv,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace nstest

#endif
