// nsserver's statistics file as the benchmark reads it: the lines
// ("mono_ms=T pid=P ... key=N ...") parsed into samples, read on from
// where the last read stopped.
#ifndef NSRESTORE_SERVER_STATS_H
#define NSRESTORE_SERVER_STATS_H

#include <map>
#include <string>
#include <vector>

namespace nsrestore {

struct StatsSample {
  double monoMs = 0;
  long pid = 0;
  std::map<std::string, double> counters;  // totals since that process started
  double Get(const std::string& key) const {
    auto it = counters.find(key);
    return it == counters.end() ? 0 : it->second;
  }
};

class ServerStats {
 public:
  explicit ServerStats(std::string path) : m_path(std::move(path)) {}
  const std::string& path() const { return m_path; }
  // Reads the lines appended since the last call.
  void Refresh();
  const std::vector<StatsSample>& samples() const { return m_samples; }
  // The last sample of process `pid` taken at or before `atMs` (after
  // Refresh); null when there is none.
  const StatsSample* At(long pid, double atMs) const;

 private:
  std::string m_path;
  long long m_offset = 0;
  std::vector<StatsSample> m_samples;
};

// Per-second rates of `key` of process `pid` over [fromMs, toMs]: the
// largest increase within any window of `windowMs` between two samples,
// scaled to one second; `subtract` holds times of calls to take out
// (the benchmark's own). Returns the peak rate and its window's start.
struct PeakRate {
  double perSecond = 0;
  double atMs = 0;
};
PeakRate Peak(const std::vector<StatsSample>& samples, long pid, const std::string& key,
              double fromMs, double toMs, double windowMs,
              const std::vector<double>& subtract = {});

}  // namespace nsrestore

#endif
