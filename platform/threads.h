// Threads and locks over the C++ standard library: JTCThread (a counted
// thread object), JTCRecursiveMutex, CS_Wrapper and TerminatingThread, a
// thread whose stop() also ends its current sleep at once.
#ifndef NSCLIENT_PLATFORM_THREADS_H
#define NSCLIENT_PLATFORM_THREADS_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

class JTCSystemCallException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class JTCInterruptedException : public std::runtime_error {
 public:
  JTCInterruptedException() : std::runtime_error("interrupted") {}
};

// A recursive mutex whose lock can also wait with a deadline. Built on a
// plain mutex and a condition variable (not std::recursive_timed_mutex,
// whose timed lock ThreadSanitizer cannot follow).
class JTCRecursiveMutex {
 public:
  void lock() {
    std::unique_lock<std::mutex> state(m_state);
    m_free.wait(state, [this] { return Acquirable(); });
    Take();
  }
  bool try_lock() {
    std::lock_guard<std::mutex> state(m_state);
    if (!Acquirable()) return false;
    Take();
    return true;
  }
  // Waits at most until `deadline`; false when the lock was not taken.
  bool try_lock_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> state(m_state);
    if (!m_free.wait_until(state, deadline, [this] { return Acquirable(); })) return false;
    Take();
    return true;
  }
  void unlock() {
    {
      std::lock_guard<std::mutex> state(m_state);
      if (m_count == 0 || m_owner != std::this_thread::get_id()) return;  // not held here
      if (--m_count != 0) return;
      m_owner = std::thread::id();
    }
    m_free.notify_one();
  }

 private:
  bool Acquirable() const { return m_count == 0 || m_owner == std::this_thread::get_id(); }
  void Take() {
    m_owner = std::this_thread::get_id();
    ++m_count;
  }

  std::mutex m_state;
  std::condition_variable m_free;
  std::thread::id m_owner;
  unsigned m_count = 0;
};

// A recursive critical section.
class CS_Wrapper : public JTCRecursiveMutex {};

// A thread object shared through JTCThreadHandle; while it runs, the thread
// keeps its own handle, so the object outlives every other holder.
class JTCThread : public std::enable_shared_from_this<JTCThread> {
 public:
  explicit JTCThread(std::string name = std::string()) : m_name(std::move(name)) {}
  virtual ~JTCThread();
  JTCThread(const JTCThread&) = delete;
  JTCThread& operator=(const JTCThread&) = delete;

  // Starts run() on a new thread; throws JTCSystemCallException when the
  // thread cannot be created or was started already.
  void start();
  // Waits for run() to end; a no-op when never started or already joined.
  void join();
  bool isAlive() const { return m_alive.load(); }
  const std::string& getName() const { return m_name; }

 protected:
  virtual void run() = 0;

 private:
  std::string m_name;
  std::mutex m_joinMutex;
  std::thread m_thread;
  std::atomic<bool> m_alive{false};
  bool m_started = false;
};
using JTCThreadHandle = std::shared_ptr<JTCThread>;

class TerminatingThread : public JTCThread {
 public:
  explicit TerminatingThread(std::string name) : JTCThread(std::move(name)) {}

  virtual bool isStopped() const { return m_stopped.load(); }
  // Asks the thread to end and wakes its current sleep.
  virtual void stop();
  // Wakes the current sleep without stopping.
  virtual void awake();
  // Sleeps for `ms` milliseconds; true when stopped meanwhile (or before).
  virtual bool sleep_with_stop_alarm(long ms);

 private:
  std::mutex m_sleepMutex;
  std::condition_variable m_wake;
  std::atomic<bool> m_stopped{false};
  bool m_awakened = false;
};

#endif
