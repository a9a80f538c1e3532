// Remote calls on a caller's own objects, each bounded by a timeout that
// never sticks to the caller's reference.
//
// omniORB keeps a call timeout on the proxy object, and _duplicate hands
// back the same proxy, so a timeout set on a duplicate would change the
// caller's reference too. These functions make a separate proxy from the
// reference's IOR and set the timeout on that one only. A reference whose
// proxy already answers the question (a proxy of the naming-context type)
// is answered without any remote call.
#ifndef NSCLIENT_MANAGER_CALLER_OBJECTS_H
#define NSCLIENT_MANAGER_CALLER_OBJECTS_H

#include <omniORB4/CORBA.h>

#include <cstdint>

namespace callerobjects {

// True when `object` (not nil) is served in this process: calls on it go
// to a servant here, never over the network.
bool InThisProcess(CORBA::Object_ptr object);

// A new proxy of `object`'s IOR with a call timeout of `timeoutMs`. A
// duplicate of `object` itself for a timeout of 0 (no limit), for a local
// (pseudo) object and for an object served in this process, which answer
// without a remote call; nil for nil.
// The caller's reference is left as it is.
CORBA::Object_ptr BoundedProxy(CORBA::ORB_ptr orb, CORBA::Object_ptr object, uint32_t timeoutMs);

// True when `object` is not nil and its _non_existent, made on a bounded
// proxy, answers false. CORBA exceptions (a TIMEOUT, a TRANSIENT...) reach
// the caller.
bool Exists(CORBA::ORB_ptr orb, CORBA::Object_ptr object, uint32_t timeoutMs);

// `object` narrowed to a naming context, nil when it is none. When the
// narrow has to ask the object's server (_is_a), it asks through a bounded
// proxy, so it waits at most `timeoutMs`; its CORBA exceptions reach the
// caller. The result is a reference of its own, never the caller's proxy
// with a timeout on it.
CosNaming::NamingContext_ptr NarrowContext(CORBA::ORB_ptr orb, CORBA::Object_ptr object,
                                           uint32_t timeoutMs);

}  // namespace callerobjects

#endif
