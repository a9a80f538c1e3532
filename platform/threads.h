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

class JTCRecursiveMutex {
 public:
  void lock() { m_mutex.lock(); }
  void unlock() { m_mutex.unlock(); }
  bool try_lock() { return m_mutex.try_lock(); }
  // Waits at most until `deadline`; false when the lock was not taken.
  bool try_lock_until(std::chrono::steady_clock::time_point deadline) {
    return m_mutex.try_lock_until(deadline);
  }

 private:
  std::recursive_timed_mutex m_mutex;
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
