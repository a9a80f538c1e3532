// JTCThread and TerminatingThread on std::thread.
#include "threads.h"

#include <system_error>

JTCThread::~JTCThread() {
  // The running thread holds a handle to this object, so a thread that is
  // destroyed has either never started or finished run().
  if (m_thread.joinable()) {
    if (m_thread.get_id() == std::this_thread::get_id())
      m_thread.detach();
    else
      m_thread.join();
  }
}

void JTCThread::start() {
  std::lock_guard<std::mutex> guard(m_joinMutex);
  if (m_started) throw JTCSystemCallException("thread already started");
  std::shared_ptr<JTCThread> self = shared_from_this();
  m_alive = true;
  try {
    m_thread = std::thread([self] {
      try {
        self->run();
      } catch (...) {
        // A thread body must not take the process down.
      }
      self->m_alive = false;
    });
  } catch (const std::system_error& e) {
    m_alive = false;
    throw JTCSystemCallException(e.what());
  }
  m_started = true;
}

void JTCThread::join() {
  std::lock_guard<std::mutex> guard(m_joinMutex);
  if (!m_thread.joinable()) return;
  if (m_thread.get_id() == std::this_thread::get_id()) throw JTCSystemCallException("join of itself");
  m_thread.join();
}

void TerminatingThread::stop() {
  {
    std::lock_guard<std::mutex> guard(m_sleepMutex);
    m_stopped = true;
  }
  m_wake.notify_all();
}

void TerminatingThread::awake() {
  {
    std::lock_guard<std::mutex> guard(m_sleepMutex);
    m_awakened = true;
  }
  m_wake.notify_all();
}

bool TerminatingThread::sleep_with_stop_alarm(long ms, bool* awakened) {
  std::unique_lock<std::mutex> lock(m_sleepMutex);
  m_wake.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms),
                  [this] { return m_stopped.load() || m_awakened; });
  if (awakened != nullptr) *awakened = m_awakened;
  m_awakened = false;
  return m_stopped.load();
}
