// omniNames as a test server: its data lives in the server's temporary
// directory, its log next to it; ready once its root context answers.
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "nstest/servers.h"

namespace nstest {

OmniNames::OmniNames(int port) : NameServer(port ? port : FreeLoopbackPort()) {
  m_dataDir = m_dir + "/data";
  std::filesystem::create_directories(m_dataDir);
  FirstStart(port != 0);
}

void OmniNames::WipeData() {
  if (m_process.Running()) throw std::logic_error("omniNames still running");
  std::filesystem::remove_all(m_dataDir);
  std::filesystem::create_directories(m_dataDir);
  m_fresh = true;
}

void OmniNames::Restart(bool keepData) {
  Stop();
  if (!keepData) WipeData();
  Start();
}

std::vector<std::string> OmniNames::Command() {
  std::string port = std::to_string(m_port);
  std::vector<std::string> cmd = {FindProgram("omniNames")};
  if (m_fresh) {
    // -start writes a new data file; later starts read the existing one.
    cmd.insert(cmd.end(), {"-start", port, "-always"});
  }
  cmd.insert(cmd.end(), {"-datadir", m_dataDir, "-ORBendPoint", "giop:tcp:127.0.0.1:" + port});
  return cmd;
}

void OmniNames::Launch(Clock::time_point deadline) {
  m_process.Spawn(Command(), false, m_dir + "/omniNames.log");
  while (Clock::now() < deadline) {
    if (!m_process.Running()) break;
    if (Answers(std::chrono::milliseconds(1000))) {
      m_fresh = false;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  m_process.Kill();
  throw std::runtime_error("omniNames did not get ready on port " + std::to_string(m_port) +
                           " (log: " + m_dir + "/omniNames.log)");
}

}  // namespace nstest
