// The exported calls: each opens its budget, takes the handle's lock once,
// runs the operation with the reconnect-and-retry rule where it has one,
// and returns the result for the exported function to record.
#include "call_budget.h"
#include "remote.h"
#include "trace.h"

bool CNSClientManager::Enter() {
  if (!CallBudget::Active()) {
    m_mutex.lock();
    return true;
  }
  return m_mutex.try_lock_until(CallBudget::Deadline());
}

Status CNSClientManager::CallConnect(const char16_t* serverKey) {
  CallBudget budget(m_settings.callTimeoutMs);
  if (!Enter()) return LockTimeout(m_settings.callTimeoutMs);
  Status status;
  const SWCharString key(serverKey);
  if (!key.isEmpty()) status = ReplaceTarget(key);
  if (status.ok()) {
    status = DoConnection(nullptr);
  } else {
    // A key that names no server leaves the handle without a target: it
    // never connects anywhere until NS_Reconnect gives it one.
    m_hasTarget = false;
  }
  m_mutex.unlock();
  return status;
}

Status CNSClientManager::CallReconnect(const char16_t* serverKey) {
  CallBudget budget(m_settings.callTimeoutMs);
  if (!Enter()) return LockTimeout(m_settings.callTimeoutMs);
  // Asked to reconnect to the current target: a handle that believes it is
  // connected checks that first, so that a server that died while the
  // handle was idle is left.
  const SWCharString key(serverKey);
  if (m_connected && IsCurrentTarget(key)) CheckConnection();
  const Status status = DoConnection(serverKey);
  m_mutex.unlock();
  return status;
}

Status CNSClientManager::CallRegister(const NamePath& context, const NamePath& name,
                                      CORBA::Object_ptr object) {
  CallBudget budget(m_settings.callTimeoutMs);
  if (!Enter()) return LockTimeout(m_settings.callTimeoutMs);
  const bool isNewContext = CORBA::is_nil(object);
  Status status = Register(context, name, object, isNewContext);
  if (RetryAfter(status)) status = Register(context, name, object, isNewContext);
  m_mutex.unlock();
  return status;
}

Status CNSClientManager::CallReregister(const NamePath& context, const NamePath& name,
                                        CORBA::Object_ptr object, bool isContext) {
  CallBudget budget(m_settings.callTimeoutMs);
  if (!Enter()) return LockTimeout(m_settings.callTimeoutMs);
  Status status = Reregister(context, name, object, isContext);
  if (RetryAfter(status)) status = Reregister(context, name, object, isContext);
  m_mutex.unlock();
  return status;
}

Status CNSClientManager::CallReregister(const NamePath& context, const NamePath& name,
                                        CORBA::Object_ptr object) {
  CallBudget budget(m_settings.callTimeoutMs);
  // Asked before the handle's lock is taken: the caller's object may
  // belong to a server that does not answer.
  CosNaming::NamingContext_var asContext = NarrowCallersContext(object);
  return CallReregister(context, name, object, !CORBA::is_nil(asContext));
}

Status CNSClientManager::CallUnregister(const NamePath& context, const NamePath& name) {
  CallBudget budget(m_settings.callTimeoutMs);
  if (!Enter()) return LockTimeout(m_settings.callTimeoutMs);
  Status status = Unregister(context, name);
  if (RetryAfter(status)) status = Unregister(context, name);
  m_mutex.unlock();
  return status;
}

Status CNSClientManager::CallRename(const NamePath& context, const NamePath& oldName,
                                    const NamePath& newName) {
  CallBudget budget(m_settings.callTimeoutMs);
  if (!Enter()) return LockTimeout(m_settings.callTimeoutMs);
  Status status = Rename(context, oldName, newName);
  if (RetryAfter(status)) status = Rename(context, oldName, newName);
  m_mutex.unlock();
  return status;
}

Status CNSClientManager::FindOnce(const NamePath& context, const NamePath& pattern,
                                  ResultList& results) {
  results.clear();
  CORBA::Object_var start;
  const Status resolved = Resolve(context, start);
  if (!resolved.ok()) return resolved;
  if (pattern.isEmpty()) {
    // The empty pattern names the context itself.
    if (!context.isEmpty()) return Status();
    results.emplace_back();
    FillNamingContextInfo(results.back(), NamePath(), true, start);
    return Status();
  }
  static const char* const kFunction = "CNSClientManager::FindOnce()";
  const char* step = "narrow the search context";
  return Guarded(kFunction, step, [&]() REQUIRES(m_mutex) {
    // Each remote call of a search gets the whole call timeout.
    WalkScope walk;
    CosNaming::NamingContext_var startContext = NarrowContext(start, Origin::kThroughRoot);
    if (CORBA::is_nil(startContext)) return Status(NS_ERR_CANNOT_PROCEED);
    return Search(startContext, pattern, results);
  });
}

Status CNSClientManager::CallFind(const NamePath& context, const NamePath& pattern,
                                  ResultList& results) {
  CallBudget budget(m_settings.callTimeoutMs);
  if (!Enter()) return LockTimeout(m_settings.callTimeoutMs);
  Status status = FindOnce(context, pattern, results);
  // The second attempt starts from an empty list.
  if (RetryAfter(status)) status = FindOnce(context, pattern, results);
  m_mutex.unlock();
  if (!status.ok()) results.clear();
  return status;
}

Status CNSClientManager::CallReregisterAll() {
  CallBudget budget(m_settings.callTimeoutMs);
  Status status = ReregisterAll(false);
  if (!status.ok() && Enter()) {
    const bool again = RetryAfter(status);
    m_mutex.unlock();
    if (again) status = ReregisterAll(false);
  }
  if (status.ok()) NoteReplayDone();
  return status;
}

Status CNSClientManager::CallUnregisterAll() {
  CallBudget budget(m_settings.callTimeoutMs);
  Status status = UnregisterAll();
  if (!status.ok() && Enter()) {
    const bool again = RetryAfter(status);
    m_mutex.unlock();
    if (again) status = UnregisterAll();
  }
  return status;
}
