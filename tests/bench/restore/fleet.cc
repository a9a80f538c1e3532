// Starting, announcing and stopping the client processes.
#include "fleet.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace nsrestore {
namespace {

// readlink writes no terminating NUL, so the path is built from the returned length; a result of 0
// or -1 throws, because the clients are started from this same executable.
std::string SelfPath() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) throw std::runtime_error("cannot find the benchmark's own executable");
  return std::string(path, static_cast<size_t>(n));
}

// The start of what a client wrote on stderr, for an error message.
std::string Head(const std::string& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.substr(0, 600);
}

// Turns a fractional millisecond count into one steady_clock time point, so that every ReadLine or
// WaitExit in a loop shares a single deadline; for example, 120000 gives two minutes from now.
std::chrono::steady_clock::time_point Deadline(double fromNowMs) {
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
             std::chrono::duration<double, std::milli>(fromNowMs));
}

}  // namespace

// TMPDIR is used only when it is set and non-empty. mkdtemp rewrites the XXXXXX in place, which is
// why the string's own buffer is passed and then kept as m_dir.
Fleet::Fleet() : m_self(SelfPath()) {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/nsrestore-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  m_dir = pattern;
}

// The clients are cleared first so that their processes are gone before their .log and .err files
// are removed; errors from remove_all are ignored so the destructor does not throw.
Fleet::~Fleet() {
  m_clients.clear();  // each ChildProcess kills and reaps its process
  std::error_code ignored;
  std::filesystem::remove_all(m_dir, ignored);
}

void Fleet::Add(const std::string& context, const ClientSetup& setup) {
  auto client = std::make_unique<Client>();
  client->names.context = context;
  client->names.count = setup.regs;
  // The index is taken before push_back, so client i owns client-i.log and client-i.err; WaitReady
  // rebuilds the .err path from the same index.
  client->logPath = m_dir + "/client-" + std::to_string(m_clients.size()) + ".log";
  // The arguments are name/value pairs in the form ClientMain reads after "client".
  client->process.Spawn({m_self, "client", "--key", setup.key, "--context", context, "--regs",
                         std::to_string(setup.regs), "--threads", std::to_string(setup.threads),
                         "--call-ms", std::to_string(setup.callMs), "--log", client->logPath},
                        true, m_dir + "/client-" + std::to_string(m_clients.size()) + ".err");
  m_clients.push_back(std::move(client));
}

void Fleet::WaitReady(double timeoutMs) {
  const auto deadline = Deadline(timeoutMs);
  // All clients share one deadline, so timeoutMs bounds the whole wait, not each client. Clients
  // already ready are skipped, so a later call waits only for clients added since.
  for (size_t i = 0; i < m_clients.size(); ++i) {
    Client& c = *m_clients[i];
    if (c.ready) continue;
    std::string line;
    if (!c.process.ReadLine(line, deadline)) {
      throw std::runtime_error("client " + std::to_string(i) + " did not get ready: " +
                               Head(m_dir + "/client-" + std::to_string(i) + ".err"));
    }
    char pid[32] = {}, node[256] = {};
    // The announcement must read "ready pid=<p> node=<n>". The widths 31 and 255 keep sscanf
    // inside the buffers, and the two values later name the object bindings through ObjectName.
    if (std::sscanf(line.c_str(), "ready pid=%31s node=%255s", pid, node) != 2) {
      throw std::runtime_error("client " + std::to_string(i) + " said: " + line);
    }
    c.names.pid = pid;
    c.names.node = node;
    c.ready = true;
  }
}

void Fleet::Stop(double graceMs) {
  // SIGTERM goes to every client before any wait, so they stop in parallel within one grace
  // deadline. The call log is read whether the client exited or was killed.
  for (auto& c : m_clients) c->process.Signal(SIGTERM);
  const auto deadline = Deadline(graceMs);
  for (auto& c : m_clients) {
    if (!c->process.WaitExit(deadline)) c->process.Kill();
    c->log = ReadCallLog(c->logPath);
  }
}

}  // namespace nsrestore
