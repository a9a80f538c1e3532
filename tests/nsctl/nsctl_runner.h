// Running nsctl as a process in tests: its exit status, stdout and stderr,
// with environment variables of the test's choosing and a deadline after
// which it is killed; and seeding a name server through CosNaming.
#ifndef NSCLIENT_TESTS_NSCTL_RUNNER_H
#define NSCLIENT_TESTS_NSCTL_RUNNER_H

#include <omniORB4/CORBA.h>
#include <sys/types.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "nsclient.h"

namespace nsctltest {

using Json = nlohmann::json;
using Env = std::vector<std::pair<std::string, std::string>>;

// Every nsctl started here gets NSCLIENT_CLUSTER_CACHE in a directory of
// the test process and no NSCLIENT_SERVER or NSCLIENT_TRACE of the caller's
// (unless `env` sets them).
// `input` is what the process reads on stdin (then end of file);
// `program` another program of the build's bin directory (nsserver).
class Nsctl {
 public:
  Nsctl(const std::vector<std::string>& args, const Env& env = {}, const std::string& input = "",
        const std::string& program = "nsctl");
  ~Nsctl();
  Nsctl(const Nsctl&) = delete;
  Nsctl& operator=(const Nsctl&) = delete;

  pid_t pid() const { return m_pid; }
  // Reads output until stdout holds `text` or the process ended or the
  // deadline passed; true when it holds it.
  bool WaitForStdout(const std::string& text, std::chrono::milliseconds timeout);
  // Reads the output that is there without waiting (so that a long-running
  // nsctl never blocks on a full pipe).
  void Drain();
  void Signal(int sig);
  // Reads output until the process ends; its exit status, or -1 when it
  // was still running at the deadline (it is killed then) or died by a
  // signal.
  int Wait(std::chrono::milliseconds timeout);
  const std::string& out() const { return m_out; }
  const std::string& err() const { return m_err; }

 private:
  // Reads what is available within `until`; false once both pipes closed.
  bool Pump(std::chrono::steady_clock::time_point until);

  pid_t m_pid = -1;
  int m_outFd = -1, m_errFd = -1;
  int m_status = -1;
  std::string m_out, m_err;
};

struct Result {
  int exitCode = -1;  // -1: killed at the deadline or ended by a signal
  std::string out, err;
  // stdout parsed as JSON (a failed test when it is not).
  Json json() const;
};

// Runs nsctl to its end (killed after `timeout`, which no test reaches
// unless nsctl hangs).
Result RunNsctl(const std::vector<std::string>& args, const Env& env = {},
                std::chrono::milliseconds timeout = std::chrono::seconds(90),
                const std::string& input = "", const std::string& program = "nsctl");

// Path of the cluster cache file the nsctl processes share.
std::string ClusterCachePath();

// Binds `object` at a nameclt-style name ("a/b.kind/c") below `root`,
// creating missing contexts on the way.
void BindPath(CosNaming::NamingContext_ptr root, const std::string& name, CORBA::Object_ptr object);
// True when something is bound at the nameclt-style name.
bool IsBound(CosNaming::NamingContext_ptr root, const std::string& name);
// An object served by the test process (it answers _non_existent).
CORBA::Object_ptr LiveObject();
// A reference to an object on a loopback port where nothing listens.
CORBA::Object_ptr DeadObject();
std::string Ior(CORBA::Object_ptr object);

// True when stderr holds a line "nsctl: error N: ..." (any N when
// `code` is negative). The library may write lines of its own before.
bool HasErrorLine(const std::string& err, int code = -1);

// A name no other test uses, for the top of a test's tree.
std::string UniqueName(const std::string& base);

}  // namespace nsctltest

#endif
