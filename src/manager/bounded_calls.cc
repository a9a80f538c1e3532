// Timeouts on the name server's references: every remote call that the
// library makes on the name server ends within the call timeout, whatever
// the server does. Only references that the library obtained itself get a
// timeout; a caller's own references keep theirs.
#include "call_budget.h"
#include "manager.h"

void CNSClientManager::Bound(CORBA::Object_ptr object) {
  if (CORBA::is_nil(object) || m_settings.callTimeoutMs == 0) return;
  const uint32_t ms = CallBudget::RemoteTimeoutMs(m_settings.callTimeoutMs);
  ManagerLock lock(m_mutex);
  // Every operation starts at the root context: its timeout is set again
  // only when it changes.
  if (object == m_rootContext) {
    if (ms == m_rootTimeoutMs) return;
    m_rootTimeoutMs = ms;
  }
  omniORB::setClientCallTimeout(object, ms);
}

CosNaming::NamingContext_ptr CNSClientManager::NarrowContext(CORBA::Object_ptr object) {
  // The narrow itself may ask the server (_is_a).
  Bound(object);
  CosNaming::NamingContext_ptr context = CosNaming::NamingContext::_narrow(object);
  Bound(context);
  return context;
}

bool CNSClientManager::ShouldStopWalk() {
  const bool stopping = m_stopping.load();
  const bool connected = IsConnected();
  if (!stopping && connected) return false;
  // A walk that ends early is a failed call: say why, unless an error
  // already does.
  if (GetLastErrorCode() == NS_OK) {
    if (!connected)
      SetNotConnectedError();
    else
      SetError(NS_ERR_EXCEPTION, SWCharString(u"the handle is being terminated: ") +
                                    GetErrorMessage(NS_ERR_EXCEPTION));
  }
  return true;
}
