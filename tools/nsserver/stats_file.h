// The statistics file of nsserver: a thread that appends one line of the
// call counters to a file at a fixed interval, and a last one when it is
// stopped. Each line is "mono_ms=T pid=P up_ms=U final=0|1 accepts=N ...":
// T is CLOCK_MONOTONIC in milliseconds (comparable between processes of
// the machine), U the time since the writer started, and the rest
// CallStats::Line(), totals since this process started.
#ifndef NSSERVER_STATS_FILE_H
#define NSSERVER_STATS_FILE_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "call_stats.h"

class StatsFile {
 public:
  StatsFile(std::string path, std::chrono::milliseconds interval, const CallStats& stats);
  ~StatsFile();  // Stop()
  StatsFile(const StatsFile&) = delete;
  StatsFile& operator=(const StatsFile&) = delete;

  // Opens the file for appending, writes the first line and starts the
  // thread; false with a message in `error` when the file cannot be opened.
  bool Start(std::string& error);
  // Ends the thread and appends the final line. Idempotent.
  void Stop();

 private:
  void Append(bool final);
  void Run();

  const std::string m_path;
  const std::chrono::milliseconds m_interval;
  const CallStats& m_stats;
  const std::chrono::steady_clock::time_point m_started;
  int m_fd = -1;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
  std::thread m_thread;
};

#endif
