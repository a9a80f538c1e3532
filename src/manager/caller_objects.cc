// Bounded calls on a caller's objects through separate proxies, and the
// manager's two uses of them: the context test of a reregistration and
// the validity check.
#include "caller_objects.h"

#include <omniORB4/internal/omniIdentity.h>

#include "call_budget.h"
#include "manager.h"

namespace callerobjects {

bool InThisProcess(CORBA::Object_ptr object) {
  omniObjRef* ref = object->_PR_getobj();
  if (ref == nullptr) return false;
  omni_tracedmutex_lock sync(*omni::internalLock);
  omniIdentity* identity = ref->_identity();
  return identity != nullptr && identity->inThisAddressSpace();
}

CORBA::Object_ptr BoundedProxy(CORBA::ORB_ptr orb, CORBA::Object_ptr object, uint32_t timeoutMs) {
  if (CORBA::is_nil(object)) return CORBA::Object::_nil();
  // A local object answers in this process: there is nothing to bound.
  // omniORB's call timeout applies to remote calls only, so a proxy of an
  // object served here would bound nothing either, and making one costs
  // more than a registration's own work.
  if (object->_NP_is_pseudo() || timeoutMs == 0 || CORBA::is_nil(orb) || InThisProcess(object))
    return CORBA::Object::_duplicate(object);
  // A reference made from the IOR is a proxy of its own: its timeout is
  // not the caller's.
  CORBA::String_var ior = orb->object_to_string(object);
  CORBA::Object_ptr proxy = orb->string_to_object(ior.in());
  omniORB::setClientCallTimeout(proxy, timeoutMs);
  return proxy;
}

bool Exists(CORBA::ORB_ptr orb, CORBA::Object_ptr object, uint32_t timeoutMs) {
  CORBA::Object_var proxy = BoundedProxy(orb, object, timeoutMs);
  return !CORBA::is_nil(proxy) && !proxy->_non_existent();
}

CosNaming::NamingContext_ptr NarrowContext(CORBA::ORB_ptr orb, CORBA::Object_ptr object,
                                           uint32_t timeoutMs) {
  if (CORBA::is_nil(object) || object->_NP_is_pseudo()) return CosNaming::NamingContext::_nil();
  // A proxy of the naming-context type (or one derived from it) narrows
  // without asking anyone.
  if (object->_PR_getobj() != nullptr &&
      object->_PR_getobj()->_ptrToObjRef(CosNaming::NamingContext::_PD_repoId) != nullptr)
    return CosNaming::NamingContext::_narrow(object);
  CORBA::Object_var proxy = BoundedProxy(orb, object, timeoutMs);
  return CosNaming::NamingContext::_narrow(proxy.in());
}

}  // namespace callerobjects

uint32_t CNSClientManager::CallerTimeoutMs() const {
  return CallBudget::RemoteTimeoutMs(m_settings.callTimeoutMs);
}

CosNaming::NamingContext_ptr CNSClientManager::NarrowCallersContext(CORBA::Object_ptr object) {
  return callerobjects::NarrowContext(m_orb, object, CallerTimeoutMs());
}

bool CNSClientManager::CallersObjectExists(CORBA::Object_ptr object) {
  return callerobjects::Exists(m_orb, object, CallerTimeoutMs());
}
