// Busy threads, one per core, until the load object ends.
#include "nstest/load.h"

#include <algorithm>

namespace nstest {

CpuLoad::CpuLoad() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < cores; ++i) {
    m_threads.emplace_back([this] {
      volatile unsigned long spin = 0;
      while (!m_stop.load(std::memory_order_relaxed)) ++spin;
    });
  }
}

CpuLoad::~CpuLoad() {
  m_stop = true;
  for (std::thread& t : m_threads) t.join();
}

}  // namespace nstest
