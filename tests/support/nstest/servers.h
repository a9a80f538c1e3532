// Name servers for tests: omniNames (the standard one) and nsserver (ours,
// with the rename extension and the server factory), each on its own free
// loopback port with its own temporary directory. A server can be killed,
// frozen, thawed, stopped and restarted on the same port; the destructor
// ends the process whatever happened in the test.
#ifndef NSTEST_SERVERS_H
#define NSTEST_SERVERS_H

#include <omniORB4/CORBA.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "nstest/child_process.h"

namespace nstest {

// A port on 127.0.0.1 that nothing listens on right now, below the
// ephemeral range so that outgoing connections do not take it meanwhile.
int FreeLoopbackPort();

// "corbaloc:iiop:1.2@127.0.0.1:PORT/NameService".
std::string RootCorbaloc(int port);

class NameServer {
 public:
  virtual ~NameServer();
  NameServer(const NameServer&) = delete;
  NameServer& operator=(const NameServer&) = delete;

  int port() const { return m_port; }
  pid_t pid() const { return m_process.pid(); }
  // corbaloc address of the root naming context ("corbaloc:ssliop:..."
  // for a server that serves TLS).
  std::string RootCorbaloc() const;
  // The root context (a new reference, not contacted yet).
  CosNaming::NamingContext_ptr Root() const;

  // True while the process exists (also when frozen).
  bool Running() { return m_process.Running(); }
  // True when the root context answers _non_existent with false within
  // `timeout`: a killed or frozen server does not answer.
  bool Answers(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) const;

  void Kill() { m_process.Kill(); }
  void Freeze();  // SIGSTOP
  void Thaw();    // SIGCONT
  // SIGTERM and wait for the exit (SIGKILL after `grace`); returns the exit
  // code, or -1 when the process did not exit by itself. On a process that
  // has already ended, returns how it ended.
  int Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(15000));
  // Waits until the process ends by itself (killServer, a crash...);
  // returns its exit code, or -1 when it is still running at the deadline
  // or was ended by a signal.
  int WaitForExit(std::chrono::milliseconds timeout = std::chrono::milliseconds(15000));
  // Starts the server again on the same port, once it is no longer running
  // (see Stop and Kill), trying again until a deadline while the port is
  // still taken; waits until it answers.
  void Start();
  // Stop then Start.
  void Restart();

 protected:
  explicit NameServer(int port);
  // The command line of one start.
  virtual std::vector<std::string> Command() = 0;
  // Starts the process and waits until it answers; throws on failure.
  virtual void Launch(Clock::time_point deadline) = 0;
  // Exit code of the ended process, -1 when it ended by a signal.
  int ExitCode() const;
  // First start. On a chosen port, retries there until a deadline; on a
  // picked one, retries on another port when it was taken meanwhile.
  void FirstStart(bool portChosen);
  // Launch on m_port, tried again until `deadline` while the port is taken.
  void LaunchOnThisPort(Clock::time_point deadline);

  int m_port;
  bool m_tls = false;  // the port serves giop:ssl
  std::string m_dir;   // private temporary directory, removed at the end
  ChildProcess m_process;
};

class NsServer : public NameServer {
 public:
  struct Options {
    std::string host = "127.0.0.1";      // advertised name (--host)
    std::string cluster;                 // --cluster when not empty
    std::vector<std::string> members;    // --member HOST:PORT each
    std::vector<std::string> extraArgs;  // appended as they are
    int port = 0;                        // 0: a free port
    // A chosen port that is taken is tried again until a deadline; false:
    // one try (StartNsCluster picks new ports instead).
    bool waitForPort = true;
    // The port serves TLS (extraArgs carry --tls and its files): the
    // corbaloc addresses of the harness use ssliop, and the test's ORB
    // must carry omniORB's SSL transport.
    bool tls = false;
    // With `tls`: also a plain IIOP endpoint, on a port of its own
    // (--plain-port), so that each server's references carry a port of
    // their own in their IIOP profile.
    bool plainBeside = false;
    // File that receives the server's stderr (its refusal log); empty:
    // the test's own stderr.
    std::string errorFile;
  };
  NsServer();
  explicit NsServer(Options options);

  const Options& options() const { return m_options; }
  // "host:port", or "cluster@host:port" for a cluster member.
  std::string MachineName() const;
  // "corbaloc:iiop:1.2@127.0.0.1:PORT/<factory key>" (ssliop with TLS).
  std::string FactoryCorbaloc() const;

 protected:
  std::vector<std::string> Command() override;
  void Launch(Clock::time_point deadline) override;

 private:
  Options m_options;
  int m_plainPort = 0;
};

// Several nsserver processes forming cluster `name`: each one is told
// about all the others, so each lists every member's factory entry. When
// a member cannot start (its port was taken after it was picked), the
// cluster is started again on new ports, until a deadline. Every member
// gets the other settings of `base` (TLS, extra arguments).
std::vector<std::unique_ptr<NsServer>> StartNsCluster(const std::string& name, int count,
                                                      const NsServer::Options& base = {});

class OmniNames : public NameServer {
 public:
  explicit OmniNames(int port = 0);
  const std::string& dataDir() const { return m_dataDir; }
  // Stop, then start again: on its data, or on an empty data directory.
  void Restart(bool keepData);
  using NameServer::Restart;
  // Forget the data of the next Start (while stopped).
  void WipeData();

 protected:
  std::vector<std::string> Command() override;
  void Launch(Clock::time_point deadline) override;

 private:
  std::string m_dataDir;
  bool m_fresh = true;
};

}  // namespace nstest

#endif
