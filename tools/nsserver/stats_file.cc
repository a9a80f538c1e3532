// Appending the statistics lines: one write(2) per line on a descriptor
// opened with O_APPEND, so a reader never sees a line half written by
// another writer and always finds whole lines up to the last newline.
#include "stats_file.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

long long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

StatsFile::StatsFile(std::string path, std::chrono::milliseconds interval, const CallStats& stats)
    : m_path(std::move(path)),
      m_interval(interval),
      m_stats(stats),
      m_started(std::chrono::steady_clock::now()) {}

StatsFile::~StatsFile() { Stop(); }

bool StatsFile::Start(std::string& error) {
  m_fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (m_fd < 0) {
    error = "cannot open " + m_path + ": " + std::strerror(errno);
    return false;
  }
  Append(false);
  m_thread = std::thread([this] { Run(); });
  return true;
}

void StatsFile::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
  if (m_fd >= 0) {
    Append(true);
    close(m_fd);
    m_fd = -1;
  }
}

void StatsFile::Append(bool final) {
  const auto up = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - m_started);
  std::string line = "mono_ms=" + std::to_string(MonotonicMs()) +
                     " pid=" + std::to_string(getpid()) + " up_ms=" + std::to_string(up.count()) +
                     " final=" + (final ? "1 " : "0 ") + m_stats.Line() + "\n";
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = write(m_fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a full disk costs statistics, never the server
    data += n;
    left -= static_cast<size_t>(n);
  }
}

void StatsFile::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  auto next = std::chrono::steady_clock::now() + m_interval;
  while (!m_wake.wait_until(lock, next, [this] { return m_stop; })) {
    Append(false);
    next += m_interval;
    // After a stall (a stopped process) go on from now instead of writing
    // the missed lines in a burst.
    const auto now = std::chrono::steady_clock::now();
    if (next < now) next = now + m_interval;
  }
}
