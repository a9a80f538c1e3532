// CNSClientThread: the background thread of a handle. It probes one
// registration every probe interval, checks the connection and every
// registration every check interval, reconnects with a growing, jittered
// delay while the server cannot be reached, replays the names-object tree
// when a registration is missing, and now and then verifies which server
// it is connected to. A call that saw the server lost wakes it at once.
#ifndef NSCLIENT_MANAGER_CLIENT_THREAD_H
#define NSCLIENT_MANAGER_CLIENT_THREAD_H

#include <chrono>
#include <random>

#include "manager.h"
#include "settings.h"
#include "threads.h"

class CNSClientManager::CNSClientThread : public TerminatingThread {
 public:
  // Takes a reference on `manager` for as long as the thread needs it.
  CNSClientThread(CNSClientManager* manager, const ClientSettings& settings);
  ~CNSClientThread() override;

  // True when called on the background thread of `manager` after Term
  // asked it to stop.
  static bool OnStoppingThread(const CNSClientManager* manager);

 protected:
  void run() override;

 private:
  using Clock = std::chrono::steady_clock;
  // One round of recovery or of the regular check: connection, object
  // check, replay. False when the server could not be reached or the
  // replay failed, so that another round follows after the backoff delay.
  bool Cycle(bool recovering);
  // The delay before the next reconnect attempt: grows by 1.6 from 100 ms
  // up to the cap, each value jittered by +-20 %.
  std::chrono::milliseconds NextBackoff();
  // A random delay of at most a quarter of the probe interval.
  std::chrono::milliseconds ReplayDelay();
  bool SleepFor(std::chrono::milliseconds delay, bool* awakened = nullptr);
  void ReleaseManager();

  CNSClientManager* m_manager;
  const ClientSettings m_settings;
  std::mt19937 m_random;
  double m_backoffMs = 0;
};

#endif
