// Order statistics of a sample set.
#include "stats.h"

#include <algorithm>
#include <cmath>

namespace nsbench {

// Nearest rank: a sorted copy is made, the rank is ceil(q·n), and index rank−1 is clamped. For
// n=10, q=0.5 gives the 5th smallest, q=0.99 gives ceil(9.9)=10, the largest, and q=0 gives index
// 0.
double Samples::Quantile(double q) const {
  if (m_values.empty()) return 0;
  std::vector<double> sorted(m_values);
  std::sort(sorted.begin(), sorted.end());
  const double rank = std::ceil(q * static_cast<double>(sorted.size()));
  const size_t index = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
  return sorted[std::min(index, sorted.size() - 1)];
}

// `to` is clamped to the count. When from ≥ to, the result is empty.
Samples Samples::Slice(size_t from, size_t to) const {
  Samples out;
  to = std::min(to, m_values.size());
  for (size_t i = from; i < to; ++i) out.Add(m_values[i]);
  return out;
}

}  // namespace nsbench
