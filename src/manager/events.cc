// Queueing and delivering a handle's events (events.h).
#include "events.h"

#include <exception>
#include <utility>

#include "trace.h"

namespace {

// Events waiting while the callback is slow are bounded: the oldest go.
constexpr size_t kMostQueued = 1000;

}  // namespace

// Setting a null callback also empties the queue, because Post drops events while no callback is
// set. A closed hub ignores every new callback.
void EventHub::SetCallback(NSEventCallback callback, void* context) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_closed) return;
  m_callback = callback;
  m_context = context;
  if (callback == nullptr) m_queue.clear();
}

// When 1000 events are already waiting, the oldest is dropped before the new one is appended, so
// the queue never holds more than kMostQueued.
void EventHub::Post(ClientEvent event) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_closed || m_callback == nullptr) return;
  if (m_queue.size() >= kMostQueued) m_queue.pop_front();
  m_queue.push_back(std::move(event));
}

void EventHub::Deliver() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // A second thread returns at once, and so does the callback calling Deliver on the delivering
  // thread. Events they posted are picked up by the loop already running.
  if (m_delivering) return;
  m_delivering = true;
  m_deliverer = std::this_thread::get_id();
  // The callback is read again for each event, so a SetCallback(nullptr) or Close stops delivery
  // after the event in progress.
  while (!m_closed && m_callback != nullptr && !m_queue.empty()) {
    ClientEvent event = std::move(m_queue.front());
    m_queue.pop_front();
    const NSEventCallback callback = m_callback;
    void* const context = m_context;
    // The lock is released around the callback so that it can Post, SetCallback or Close without
    // deadlocking on m_mutex.
    lock.unlock();
    Invoke(callback, context, event);
    lock.lock();
  }
  m_delivering = false;
  m_deliverer = std::thread::id();
  m_idle.notify_all();
}

void EventHub::Close(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_closed = true;
  m_callback = nullptr;
  m_context = nullptr;
  m_queue.clear();
  // A Close from inside the callback cannot wait for the callback to finish, because it is that
  // callback.
  if (m_deliverer == std::this_thread::get_id()) return;
  if (!m_idle.wait_until(lock, deadline, [this] { return !m_delivering; }))
    STRACE(0, "nsclient", "EventHub::Close(): the event callback did not return in time");
}

void EventHub::Invoke(NSEventCallback callback, void* context, const ClientEvent& event) {
  NSEvent out{};
  out.size = sizeof(NSEvent);
  out.type = event.type;
  out.code = event.code;
  out.count = event.count;
  out.sinceLoss = event.sinceLoss;
  out.sinceBack = event.sinceBack;
  // These pointers are valid only while the callback runs.
  out.text = event.text.c_str();
  out.server = event.server.c_str();
  out.cluster = event.cluster.c_str();
  out.path = event.path.c_str();
  out.kind = event.kind.c_str();
  // Exceptions are caught here so that they never unwind Deliver, which would leave m_delivering
  // set for good.
  try {
    callback(m_handle, &out, context);
  } catch (const std::exception& ex) {
    STRACE(0, "nsclient", "EventHub::Deliver(): the event callback threw: %1",
           std::string(ex.what()));
  } catch (...) {
    STRACE(0, "nsclient", "EventHub::Deliver(): the event callback threw an exception");
  }
}
