// Reading nsserver's statistics lines and the peak rates taken from them.
#include "server_stats.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace nsrestore {

// Each call reopens the file and resumes at m_offset, adding to the samples of earlier calls; a
// file that cannot be opened changes nothing.
void ServerStats::Refresh() {
  std::ifstream in(m_path, std::ios::binary);
  if (!in) return;
  in.seekg(m_offset);
  std::string line;
  while (std::getline(in, line)) {
    // A last line that lacks its newline sets eof, and m_offset stays before it, so the next
    // Refresh reads that line whole.
    if (in.eof()) break;  // no newline yet: the line is still being written
    // The 1 is the newline that getline drops.
    m_offset += static_cast<long long>(line.size()) + 1;
    StatsSample sample;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      size_t eq = word.find('=');
      if (eq == std::string::npos) continue;
      // Words without '=' are skipped, and a key that appears twice keeps its last value.
      sample.counters[word.substr(0, eq)] = std::stod(word.substr(eq + 1));
    }
    sample.monoMs = sample.Get("mono_ms");
    sample.pid = static_cast<long>(sample.Get("pid"));
    m_samples.push_back(std::move(sample));
  }
}

const StatsSample* ServerStats::At(long pid, double atMs) const {
  const StatsSample* best = nullptr;
  for (const StatsSample& s : m_samples) {
    // Later matches overwrite earlier ones: with samples at 100, 200 and 300 ms, an atMs of 250
    // gives the one at 200.
    if (s.pid == pid && s.monoMs <= atMs) best = &s;
  }
  return best;
}

PeakRate Peak(const std::vector<StatsSample>& samples, long pid, const std::string& key,
              double fromMs, double toMs, double windowMs, const std::vector<double>& subtract) {
  std::vector<const StatsSample*> mine;
  for (const StatsSample& s : samples) {
    if (s.pid == pid && s.monoMs >= fromMs - windowMs && s.monoMs <= toMs + windowMs)
      mine.push_back(&s);
  }
  PeakRate peak;
  size_t j = 0;
  for (size_t i = 0; i < mine.size(); ++i) {
    // The first sample at least one window after sample i.
    j = std::max(j, i + 1);
    while (j < mine.size() && mine[j]->monoMs - mine[i]->monoMs < windowMs) ++j;
    // j has reached the end and never moves back, so no later i can find a sample a full window
    // away either.
    if (j >= mine.size()) break;
    const double span = mine[j]->monoMs - mine[i]->monoMs;
    double delta = mine[j]->Get(key) - mine[i]->Get(key);
    // Each subtract time in (sample i, sample j] takes one off the increase.
    delta -= static_cast<double>(std::count_if(subtract.begin(), subtract.end(), [&](double t) {
      return t > mine[i]->monoMs && t <= mine[j]->monoMs;
    }));
    // Negative increases count as zero: 250 over a 1100 ms span gives 250 * 1000 / 1100, about 227
    // per second.
    const double rate = std::max(0.0, delta) * 1000.0 / span;
    if (rate > peak.perSecond) peak = {rate, mine[i]->monoMs};
  }
  return peak;
}

}  // namespace nsrestore
