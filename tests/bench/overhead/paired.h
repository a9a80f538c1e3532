// Runs a library operation and the raw operations that do the same server
// work in alternation, so that drift of the machine or the server touches
// every side alike: pair i runs the library first when i is even and the
// raw side first when i is odd; with a third side (the raw call without a
// timeout) the three take turns in a rotating order.
#ifndef NSBENCH_PAIRED_H
#define NSBENCH_PAIRED_H

#include <cstddef>
#include <stdexcept>
#include <string>

#include "report.h"
#include "stats.h"

namespace nsbench {

namespace detail {

template <typename Op>
void Timed(PairRow& row, Op&& op, size_t i, Samples& into, const char* side, double perSample) {
  const int64_t start = NowNs();
  const bool ok = op(i);
  const int64_t stop = NowNs();
  if (!ok)
    throw std::runtime_error(row.name + ": " + side + " operation " + std::to_string(i) +
                             " failed");
  into.Add(static_cast<double>(stop - start) / 1e3 / perSample);
}

}  // namespace detail

// Runs up to `count` pairs, stopping early at `seconds`. `prepare(i)` runs
// untimed before each pair; `lib(i)` and `raw(i)` are timed and return
// false on failure, which ends the run with an exception. Each sample is
// the time of one side divided by `perSample` (operations per call), in
// microseconds.
template <typename Prepare, typename Lib, typename Raw>
void RunPairs(PairRow& row, size_t count, double seconds, double perSample, Prepare&& prepare,
              Lib&& lib, Raw&& raw) {
  row.library.Reserve(count);
  row.rawCalls.Reserve(count);
  const int64_t end = NowNs() + static_cast<int64_t>(seconds * 1e9);
  for (size_t i = 0; i < count && NowNs() < end; ++i) {
    prepare(i);
    if (i % 2 == 0) {
      detail::Timed(row, lib, i, row.library, "library", perSample);
      detail::Timed(row, raw, i, row.rawCalls, "raw", perSample);
    } else {
      detail::Timed(row, raw, i, row.rawCalls, "raw", perSample);
      detail::Timed(row, lib, i, row.library, "library", perSample);
    }
  }
}

// The same with a third side, `plain(i)`: the raw operation on references
// without a call timeout. Round i starts with side i % 3 (library, raw,
// plain) and goes on in that order.
template <typename Prepare, typename Lib, typename Raw, typename Plain>
void RunPairs(PairRow& row, size_t count, double seconds, double perSample, Prepare&& prepare,
              Lib&& lib, Raw&& raw, Plain&& plain) {
  row.library.Reserve(count);
  row.rawCalls.Reserve(count);
  row.rawPlain.Reserve(count);
  const int64_t end = NowNs() + static_cast<int64_t>(seconds * 1e9);
  for (size_t i = 0; i < count && NowNs() < end; ++i) {
    prepare(i);
    for (size_t k = 0; k < 3; ++k) {
      switch ((i + k) % 3) {
        case 0:
          detail::Timed(row, lib, i, row.library, "library", perSample);
          break;
        case 1:
          detail::Timed(row, raw, i, row.rawCalls, "raw", perSample);
          break;
        default:
          detail::Timed(row, plain, i, row.rawPlain, "raw without timeout", perSample);
          break;
      }
    }
  }
}

}  // namespace nsbench

#endif
