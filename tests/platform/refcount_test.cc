// CRefCount: counting, destruction at zero, and many holders at once.
#include "refcount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The destructor is protected, so the test cannot delete the object directly. It raises a shared
// counter, which shows when the last release destroyed the object and how many times that
// happened.
class Counted : public CRefCount {
 public:
  explicit Counted(std::atomic<int>* destroyed) : m_destroyed(destroyed) {}

 protected:
  ~Counted() override { ++*m_destroyed; }

 private:
  std::atomic<int>* m_destroyed;
};

TEST(CRefCount, CountsAndDestroysAtZero) {
  std::atomic<int> destroyed{0};
  // A new object starts at a count of 1, held by c. The release at the end takes it to 0 and
  // destroys it, so c is dangling after that check.
  auto* c = new Counted(&destroyed);
  EXPECT_EQ(c->getCount(), 1);
  EXPECT_EQ(c->addRef(), 2);
  EXPECT_EQ(c->release(), 1);
  EXPECT_EQ(destroyed.load(), 0);
  EXPECT_EQ(c->release(), 0);
  EXPECT_EQ(destroyed.load(), 1);
}

TEST(CRefCount, ConcurrentAddRefAndRelease) {
  std::atomic<int> destroyed{0};
  auto* c = new Counted(&destroyed);
  constexpr int kThreads = 8, kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([c] {
      // Each thread adds its two references before it drops them. The count therefore never falls
      // below the initial 1, and no thread can destroy the object while this phase runs.
      for (int i = 0; i < kRounds; ++i) {
        c->addRef();
        c->addRef();
        c->release();
        c->release();
      }
    });
  for (auto& t : threads) t.join();
  // After all threads join, every addRef has been matched by a release, so only the original
  // reference remains.
  EXPECT_EQ(c->getCount(), 1);
  EXPECT_EQ(destroyed.load(), 0);

  // Many holders released at once: destroyed exactly once.
  for (int i = 0; i < kThreads; ++i) c->addRef();
  // The kThreads extra references plus the original make kThreads+1. That many concurrent releases
  // drive the count to 0, and exactly one of them must perform the destruction.
  threads.clear();
  for (int t = 0; t < kThreads + 1; ++t) threads.emplace_back([c] { c->release(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(destroyed.load(), 1);
}

}  // namespace
