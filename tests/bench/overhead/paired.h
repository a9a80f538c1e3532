// Runs a library operation and the raw operations that do the same server
// work in alternation, so that drift of the machine or the server touches
// both sides alike: pair i runs the library first when i is even and the
// raw side first when i is odd.
#ifndef NSBENCH_PAIRED_H
#define NSBENCH_PAIRED_H

#include <cstddef>
#include <stdexcept>
#include <string>

#include "report.h"
#include "stats.h"

namespace nsbench {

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
  auto timed = [&](auto&& op, size_t i, Samples& into, const char* side) {
    const int64_t start = NowNs();
    const bool ok = op(i);
    const int64_t stop = NowNs();
    if (!ok)
      throw std::runtime_error(row.name + ": " + side + " operation " + std::to_string(i) +
                               " failed");
    into.Add(static_cast<double>(stop - start) / 1e3 / perSample);
  };
  for (size_t i = 0; i < count && NowNs() < end; ++i) {
    prepare(i);
    if (i % 2 == 0) {
      timed(lib, i, row.library, "library");
      timed(raw, i, row.rawCalls, "raw");
    } else {
      timed(raw, i, row.rawCalls, "raw");
      timed(lib, i, row.library, "library");
    }
  }
}

}  // namespace nsbench

#endif
