// Memory that a thread keeps for the handles it used: bounded by the
// handles that are alive. A long-lived thread that creates and terminates
// many handles, reading each one's error record, does not grow. The heap
// in use is read from the allocator (the sanitizers' own under ASan and
// TSan).
#include <gtest/gtest.h>

#include <thread>

#include "api_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NSTEST_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NSTEST_SANITIZER_HEAP 1
#endif

#ifdef NSTEST_SANITIZER_HEAP
// From the sanitizer runtime (its header does not come with every
// compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#else
#include <malloc.h>
#endif

namespace {

using namespace apitest;

size_t HeapInUse() {
#ifdef NSTEST_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// One handle's life: created over a key that reaches no server, its error
// record read, terminated.
void HandleLife(const std::u16string& key) {
  NSHandle handle = nullptr;
  NS_InitNameService(OrbRef(), &handle, key.c_str(), false);
  GetLastError(handle);
  NS_TermNameService(&handle);
}

TEST(HandleMemory, ThreadThatCyclesHandlesDoesNotGrow) {
  constexpr int kWarmUp = 500;
  constexpr int kCycles = 20000;
  // A refused connection on loopback: quick, and every handle records it.
  const std::u16string key = IiopKey(nstest::FreeLoopbackPort());
  size_t before = 0, after = 0;
  std::thread worker([&] {
    for (int i = 0; i < kWarmUp; ++i) HandleLife(key);
    before = HeapInUse();
    for (int i = 0; i < kCycles; ++i) HandleLife(key);
    after = HeapInUse();
  });
  worker.join();
  const long long growth = static_cast<long long>(after) - static_cast<long long>(before);
  RecordProperty("heapGrowthBytes", std::to_string(growth));
  // Far less than one byte per handle: what stays is bounded, not per
  // handle.
  EXPECT_LT(growth, kCycles / 2) << "heap grew by " << growth << " bytes over " << kCycles
                                 << " handles";
}

}  // namespace
