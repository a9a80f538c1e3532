// ApiCall and the path arguments of the exported functions.
#include "api_call.h"

#include <string>

// Members are initialised in declaration order, so m_budget opens the deadline before m_locked and
// the lock wait below.
ApiCall::ApiCall(NSHandle handle)
    : m_handle(handle), m_budget(handle->m_settings.callTimeoutMs), m_locked(false) {
  // This is also true when an outer call on this thread already opened a budget; with a timeout of
  // 0 and no outer budget, the wait below has no limit.
  if (CallBudget::Active()) {
    m_locked = handle->m_mutex.try_lock_until(CallBudget::Deadline());
  } else {
    handle->m_mutex.lock();
    m_locked = true;
  }
  if (!m_locked) {
    handle->SetError(
        NS_ERR_SYSTEM_EXCEPTION,
        SWCharString::fromUtf8("another call on this handle did not end within the "
                               "call timeout (" +
                               std::to_string(handle->m_settings.callTimeoutMs) + " ms): ") +
            handle->GetErrorMessage(NS_ERR_SYSTEM_EXCEPTION));
  }
}

ApiCall::~ApiCall() {
  // Members are destroyed after this body runs, so the handle's lock is released before m_budget
  // closes the thread's budget.
  if (m_locked) m_handle->m_mutex.unlock();
}

bool ReadPath(NSHandle handle, const NCKey* key, NamePath& path) {
  if (key == nullptr) {
    handle->SetError(NS_ERR_INVALID_NAME, SWCharString(u"a path argument is null: ") +
                                             handle->GetErrorMessage(NS_ERR_INVALID_NAME));
    return false;
  }
  // If the empty-name check fails, `path` still holds the value just read.
  path = NamePath(key);
  if (path.hasEmptyName()) {
    handle->SetError(NS_ERR_INVALID_NAME, SWCharString(u"a path argument has an empty name: ") +
                                             handle->GetErrorMessage(NS_ERR_INVALID_NAME));
    return false;
  }
  return true;
}
