// Threads and locks over the C++ standard library: JTCThread (a counted
// thread object), TerminatingThread (a thread whose stop() also ends its
// current sleep at once), and the annotated locks Mutex and TimedMutex.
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

#include "thread_annotations.h"

class JTCSystemCallException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A plain mutex, annotated for the thread-safety analysis.
class CAPABILITY("mutex") Mutex {
 public:
  void lock() ACQUIRE() { m_mutex.lock(); }
  void unlock() RELEASE() { m_mutex.unlock(); }

 private:
  std::mutex m_mutex;
};

// Holds a Mutex for its scope.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.lock(); }
  ~MutexLock() RELEASE() { m_mutex.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& m_mutex;
};

// A non-recursive mutex whose lock can also wait with a deadline. Built on
// a plain mutex and a condition variable, whose waits ThreadSanitizer
// follows (it does not follow the timed lock of std::timed_mutex, which
// glibc implements with pthread_mutex_clocklock). Taking it again on the
// thread that holds it deadlocks, as with std::mutex.
class CAPABILITY("mutex") TimedMutex {
 public:
  void lock() ACQUIRE() {
    std::unique_lock<std::mutex> state(m_state);
    m_free.wait(state, [this] { return !m_locked; });
    m_locked = true;
  }
  // Waits at most until `deadline`; false when the lock was not taken.
  bool try_lock_until(std::chrono::steady_clock::time_point deadline) TRY_ACQUIRE(true) {
    std::unique_lock<std::mutex> state(m_state);
    if (!m_free.wait_until(state, deadline, [this] { return !m_locked; })) return false;
    m_locked = true;
    return true;
  }
  void unlock() RELEASE() {
    {
      std::lock_guard<std::mutex> state(m_state);
      m_locked = false;
    }
    m_free.notify_one();
  }

 private:
  std::mutex m_state;
  std::condition_variable m_free;
  bool m_locked = false;
};

// Holds a TimedMutex for its scope, waiting as long as it takes.
class SCOPED_CAPABILITY TimedMutexLock {
 public:
  explicit TimedMutexLock(TimedMutex& mutex) ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.lock(); }
  ~TimedMutexLock() RELEASE() { m_mutex.unlock(); }
  TimedMutexLock(const TimedMutexLock&) = delete;
  TimedMutexLock& operator=(const TimedMutexLock&) = delete;

 private:
  TimedMutex& m_mutex;
};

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
  // Sleeps for `ms` milliseconds, or until stopped or awakened (an awake()
  // while the thread is not asleep ends its next sleep at once); true when
  // stopped. `awakened`, when given, tells whether awake() ended it.
  virtual bool sleep_with_stop_alarm(long ms, bool* awakened = nullptr);

 private:
  std::mutex m_sleepMutex;
  std::condition_variable m_wake;
  std::atomic<bool> m_stopped{false};
  bool m_awakened = false;
};

#endif
