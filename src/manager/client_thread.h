// CNSClientThread: the background thread of a handle. Every interval it
// checks the connection, reconnects, checks that every registered name is
// still bound, replays the names-object tree when one is missing, and
// every five minutes verifies which server it is connected to.
#ifndef NSCLIENT_MANAGER_CLIENT_THREAD_H
#define NSCLIENT_MANAGER_CLIENT_THREAD_H

#include "manager.h"
#include "threads.h"

class CNSClientManager::CNSClientThread : public TerminatingThread {
 public:
  // Takes a reference on `manager` for as long as the thread needs it.
  CNSClientThread(CNSClientManager* manager, int intervalMs);
  ~CNSClientThread() override;

 protected:
  void run() override;

 private:
  void ReleaseManager();

  CNSClientManager* m_manager;
  int m_interval;
};

#endif
