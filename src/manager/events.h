// EventHub: the event callback of a handle and the events waiting for it.
//
// Events are posted wherever they happen, also under the handle's lock;
// they are delivered only by Deliver(), which the exported functions and
// the background thread call after they gave the handle's lock up. One
// thread delivers at a time, in the order of posting, so the callback sees
// the events one after another. States of the hub:
//   open      events are queued while a callback is set, dropped otherwise;
//   closed    after Close(): nothing is queued or delivered any more.
#ifndef NSCLIENT_MANAGER_EVENTS_H
#define NSCLIENT_MANAGER_EVENTS_H

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "nsclient.h"
#include "swstring.h"

// An event as the manager posts it; the texts are copied into the NSEvent
// given to the callback.
struct ClientEvent {
  NSEventType type = NS_EVENT_CONNECTED;
  uint32_t code = 0;
  uint32_t count = 0;
  double sinceLoss = 0;
  double sinceBack = 0;
  SWCharString text;
  SWCharString server;
  SWCharString cluster;
  SWCharString path;
  SWCharString kind;
};

class EventHub {
 public:
  explicit EventHub(NSHandle handle) : m_handle(handle) {}

  void SetCallback(NSEventCallback callback, void* context);
  // Queues `event` when a callback is set and the hub is open. Never
  // calls the callback; may be called under any lock of the manager.
  void Post(ClientEvent event);
  // Delivers the queued events unless another thread is delivering them
  // (that thread then delivers these too). Must be called without the
  // handle's lock.
  void Deliver();
  // No callback runs after this returns, except on the calling thread when
  // it is inside the callback. Waits for a callback in progress on another
  // thread until `deadline`.
  void Close(std::chrono::steady_clock::time_point deadline);

 private:
  void Invoke(NSEventCallback callback, void* context, const ClientEvent& event);

  const NSHandle m_handle;
  std::mutex m_mutex;
  std::condition_variable m_idle;
  NSEventCallback m_callback = nullptr;
  void* m_context = nullptr;
  std::deque<ClientEvent> m_queue;
  bool m_closed = false;
  bool m_delivering = false;
  std::thread::id m_deliverer;
};

#endif
