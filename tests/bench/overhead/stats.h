// Samples of one measured quantity (nanoseconds, or any unit) and the
// order statistics the report prints.
#ifndef NSBENCH_STATS_H
#define NSBENCH_STATS_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nsbench {

using Clock = std::chrono::steady_clock;

inline int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

class Samples {
 public:
  void Reserve(size_t n) { m_values.reserve(n); }
  void Add(double value) { m_values.push_back(value); }
  size_t Count() const { return m_values.size(); }
  // The q-quantile (0..1) by the nearest-rank rule; 0 without samples.
  double Quantile(double q) const;
  double Median() const { return Quantile(0.5); }
  double P99() const { return Quantile(0.99); }
  double Max() const { return Quantile(1.0); }
  // A new set holding the samples [from, to).
  Samples Slice(size_t from, size_t to) const;

 private:
  std::vector<double> m_values;
};

}  // namespace nsbench

#endif
