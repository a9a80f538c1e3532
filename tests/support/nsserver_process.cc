// nsserver as a test server: started from the build tree, ready when it
// prints its ready line.
#include <stdexcept>

#include "nstest/servers.h"

namespace nstest {

NsServer::NsServer() : NsServer(Options{}) {}

// The base is built from the parameter before m_options exists, so a free loopback port is picked
// there when none is given.
NsServer::NsServer(Options options)
    : NameServer(options.port ? options.port : FreeLoopbackPort()), m_options(std::move(options)) {
  m_tls = m_options.tls;
  if (m_options.plainBeside) m_plainPort = FreeLoopbackPort();
  // A fixed port without waitForPort launches at once with a 60 s limit, and FirstStart handles
  // the other cases, told whether the port was fixed.
  if (m_options.port != 0 && !m_options.waitForPort) {
    Launch(Clock::now() + std::chrono::seconds(60));
  } else {
    FirstStart(m_options.port != 0);
  }
}

std::string NsServer::MachineName() const {
  std::string hostPort = m_options.host + ":" + std::to_string(m_port);
  // Host "h", port 5000 and cluster "c" give "c@h:5000", and without a cluster "h:5000".
  return m_options.cluster.empty() ? hostPort : m_options.cluster + "@" + hostPort;
}

std::string NsServer::FactoryCorbaloc() const {
  // The key is the platform's TEV_FactoryObjectKey; spelled out here so
  // that the harness does not depend on the platform library.
  return std::string(m_tls ? "corbaloc:ssliop:1.2@" : "corbaloc:iiop:1.2@") +
         "127.0.0.1:" + std::to_string(m_port) + "/TEVSFactory";
}

std::vector<std::string> NsServer::Command() {
  std::vector<std::string> cmd = {NSCLIENT_BIN_DIR "/nsserver",
                                  "--port",
                                  std::to_string(m_port),
                                  "--listen",
                                  "127.0.0.1",
                                  "--host",
                                  m_options.host};
  if (!m_options.cluster.empty()) {
    cmd.push_back("--cluster");
    cmd.push_back(m_options.cluster);
  }
  for (const std::string& m : m_options.members) {
    cmd.push_back("--member");
    cmd.push_back(m);
  }
  // Extra arguments come after the cluster options and before --plain-port.
  cmd.insert(cmd.end(), m_options.extraArgs.begin(), m_options.extraArgs.end());
  if (m_plainPort != 0) {
    cmd.push_back("--plain-port");
    cmd.push_back(std::to_string(m_plainPort));
  }
  return cmd;
}

void NsServer::Launch(Clock::time_point deadline) {
  m_process.Spawn(Command(), true, m_options.errorFile);
  std::string line;
  while (m_process.ReadLine(line, deadline)) {
    // rfind from position 0 is a starts-with test, and lines before the ready line are skipped.
    if (line.rfind("nsserver ready on ", 0) == 0) return;
  }
  // The child is killed before the throw so that a failed start leaves no process.
  m_process.Kill();
  throw std::runtime_error("nsserver did not get ready on port " + std::to_string(m_port));
}

std::vector<std::unique_ptr<NsServer>> StartNsCluster(const std::string& name, int count,
                                                      const NsServer::Options& base) {
  // One 120 s limit covers every attempt.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
  for (;;) {
    std::vector<int> ports;
    // Every port is picked before any server starts, because each member's arguments list all the
    // others; if a port is taken in the meantime a start throws and the whole cluster is retried
    // with fresh ports.
    for (int i = 0; i < count; ++i) ports.push_back(FreeLoopbackPort());
    std::vector<std::unique_ptr<NsServer>> servers;
    try {
      for (int i = 0; i < count; ++i) {
        NsServer::Options o = base;
        o.port = ports[i];
        o.cluster = name;
        // With a fixed port and waitForPort off, each member goes straight to Launch, in turn.
        o.waitForPort = false;
        o.members.clear();
        for (int j = 0; j < count; ++j) {
          if (j != i) o.members.push_back("127.0.0.1:" + std::to_string(ports[j]));
        }
        servers.push_back(std::make_unique<NsServer>(o));
      }
      return servers;
    } catch (const std::runtime_error&) {
      // The members already started end with `servers`.
      if (Clock::now() >= deadline) throw;
    }
  }
}

}  // namespace nstest
