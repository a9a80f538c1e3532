// ApiCall: the start of every exported function that works on a handle.
// It opens the call's time budget (see CallBudget) and takes the handle's
// lock for the whole call, waiting at most until the budget's deadline: a
// call never waits longer than the call timeout for another call of the
// same handle that hangs on a frozen name server. Also the reading of path
// arguments and the reconnect-and-retry rule shared by the exported
// functions.
#ifndef NSCLIENT_API_API_CALL_H
#define NSCLIENT_API_API_CALL_H

#include "call_budget.h"
#include "manager.h"
#include "nsclient.h"

class ApiCall {
 public:
  explicit ApiCall(NSHandle handle);
  ~ApiCall();
  ApiCall(const ApiCall&) = delete;
  ApiCall& operator=(const ApiCall&) = delete;

  // False when the lock could not be taken in time; the calling thread's
  // error record then says so (code 31).
  bool Entered() const { return m_locked; }

 private:
  NSHandle m_handle;
  CallBudget m_budget;
  bool m_locked;
};

// Reads a path argument. A null record, or a path with an empty name,
// fails the call with code 35 before anything is recorded or sent.
bool ReadPath(NSHandle handle, const NCKey* key, NamePath& path);

// Runs `attempt`; after a failure that a reconnect may cure, and while the
// call's budget lasts, reconnects to the current target and runs it
// exactly once more.
template <typename Attempt>
bool WithRetry(NSHandle handle, Attempt&& attempt) {
  if (attempt()) return true;
  if (CallBudget::Expired() || !handle->NeedsReconnect()) return false;
  if (!handle->DoConnection(nullptr)) return false;
  return attempt();
}

#endif
