// CpuLoad: a machine kept busy while a test runs. One thread per core
// spins until the object ends, so that the processes a test starts get
// their turns late, as on a loaded CI machine.
#ifndef NSTEST_LOAD_H
#define NSTEST_LOAD_H

#include <atomic>
#include <thread>
#include <vector>

namespace nstest {

class CpuLoad {
 public:
  CpuLoad();
  ~CpuLoad();
  CpuLoad(const CpuLoad&) = delete;
  CpuLoad& operator=(const CpuLoad&) = delete;

 private:
  std::atomic<bool> m_stop{false};
  std::vector<std::thread> m_threads;
};

}  // namespace nstest

#endif
