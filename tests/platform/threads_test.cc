// Threads and locks: starting and joining, the sleep a stop ends at once,
// and the timed mutex of the handle.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "nstest/wait.h"
#include "threads.h"

namespace {

using namespace std::chrono_literals;

// A thread that sleeps 60 s with the stop alarm and reports the result.
class Sleeper : public TerminatingThread {
 public:
  Sleeper() : TerminatingThread("sleeper") {}
  std::future<bool> result() { return m_result.get_future(); }
  std::atomic<bool> sleeping{false};

 protected:
  void run() override {
    sleeping = true;
    m_result.set_value(sleep_with_stop_alarm(60000));
  }

 private:
  std::promise<bool> m_result;
};

TEST(TerminatingThread, StopWakesASleepAtOnce) {
  auto t = std::make_shared<Sleeper>();
  std::future<bool> result = t->result();
  t->start();
  ASSERT_TRUE(nstest::WaitFor([&] { return t->sleeping.load(); }, 30s));
  EXPECT_TRUE(t->isAlive());
  EXPECT_FALSE(t->isStopped());
  t->stop();
  // Generous deadline, far below the 60 s sleep: no timing assertion on
  // how prompt the wake-up is, only that the sleep did not run its course.
  ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(result.get());
  EXPECT_TRUE(t->isStopped());
  t->join();
  EXPECT_FALSE(t->isAlive());
}

TEST(TerminatingThread, StopBeforeSleepReturnsAtOnce) {
  struct Early : TerminatingThread {
    Early() : TerminatingThread("early") {}
    void run() override {}
  };
  auto t = std::make_shared<Early>();
  t->stop();
  EXPECT_TRUE(t->isStopped());
  auto f = std::async(std::launch::async, [&] { return t->sleep_with_stop_alarm(60000); });
  ASSERT_EQ(f.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(f.get());
}

TEST(TerminatingThread, AwakeEndsTheSleepWithoutStopping) {
  struct Waker : TerminatingThread {
    Waker() : TerminatingThread("waker") {}
    void run() override {}
  };
  auto t = std::make_shared<Waker>();
  std::atomic<bool> started{false};
  auto f = std::async(std::launch::async, [&] {
    started = true;
    return t->sleep_with_stop_alarm(60000);
  });
  ASSERT_TRUE(nstest::WaitFor([&] { return started.load(); }, 30s));
  // awake() may come before the sleep begins; then the sleep still ends at
  // once because the wake-up is remembered. Repeat until it returns.
  std::future_status status = std::future_status::timeout;
  for (int i = 0; i < 300 && status != std::future_status::ready; ++i) {
    t->awake();
    status = f.wait_for(100ms);
  }
  ASSERT_EQ(status, std::future_status::ready);
  EXPECT_FALSE(f.get());
  EXPECT_FALSE(t->isStopped());
}

TEST(TerminatingThread, ShortSleepRunsItsCourse) {
  struct Plain : TerminatingThread {
    Plain() : TerminatingThread("plain") {}
    void run() override {}
  };
  auto t = std::make_shared<Plain>();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(t->sleep_with_stop_alarm(20));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 15ms);
  EXPECT_FALSE(t->sleep_with_stop_alarm(-5));
}

TEST(JTCThread, StartJoinIsAlive) {
  struct Worker : JTCThread {
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    void run() override {
      ++runs;
      nstest::WaitFor([this] { return release.load(); }, 60s);
    }
  };
  auto w = std::make_shared<Worker>();
  EXPECT_FALSE(w->isAlive());
  w->join();  // never started: no-op
  w->start();
  EXPECT_TRUE(w->isAlive());
  EXPECT_THROW(w->start(), JTCSystemCallException);
  w->release = true;
  w->join();
  EXPECT_FALSE(w->isAlive());
  EXPECT_EQ(w->runs.load(), 1);
  w->join();  // already joined: no-op
}

TEST(JTCThread, ThreadKeepsItsObjectAlive) {
  struct Worker : JTCThread {
    std::atomic<bool>* flag;
    explicit Worker(std::atomic<bool>* f) : flag(f) {}
    void run() override {
      std::this_thread::sleep_for(20ms);
      *flag = true;
    }
  };
  std::atomic<bool> ran{false};
  {
    auto w = std::make_shared<Worker>(&ran);
    w->start();
  }  // the only outside handle goes; the thread still runs safely
  EXPECT_TRUE(nstest::WaitFor([&] { return ran.load(); }, 30s));
}

TEST(JTCThread, ExceptionInRunDoesNotEscape) {
  struct Thrower : JTCThread {
    void run() override { throw std::runtime_error("boom"); }
  };
  auto t = std::make_shared<Thrower>();
  t->start();
  t->join();
  EXPECT_FALSE(t->isAlive());
}

// Takes `mutex` by `deadline` and gives it up again; true when it was
// taken. The analysis of lock annotations cannot follow a lock that one
// thread holds while another waits for it, so it leaves this out.
bool TakenBy(TimedMutex& mutex,
             std::chrono::steady_clock::time_point deadline) NO_THREAD_SAFETY_ANALYSIS {
  const bool taken = mutex.try_lock_until(deadline);
  if (taken) mutex.unlock();
  return taken;
}

// The handle's lock: a waiter gives up at its deadline while another
// thread holds it, and takes it once it is given up.
TEST(Locks, TimedMutexWaitsUntilItsDeadline) {
  TimedMutex mutex;
  mutex.lock();
  const auto start = std::chrono::steady_clock::now();
  bool taken = true;
  std::thread late([&] {
    taken = TakenBy(mutex, std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
  });
  late.join();
  EXPECT_FALSE(taken);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

  std::atomic<bool> waiting{false};
  std::thread patient([&] {
    waiting = true;
    taken = TakenBy(mutex, std::chrono::steady_clock::now() + std::chrono::seconds(30));
  });
  while (!waiting) std::this_thread::yield();
  mutex.unlock();
  patient.join();
  EXPECT_TRUE(taken);
}

}  // namespace
