// The two templates through which every operation talks to the name
// server: Remote, which bounds one remote call and judges its failure,
// and Guarded, which turns whatever an operation raised into its Status.
#ifndef NSCLIENT_MANAGER_REMOTE_H
#define NSCLIENT_MANAGER_REMOTE_H

#include "manager.h"

// The call timeout is set on `ref` right before the call, so no remote
// call can go without it: the call timeout (or, inside a walk, the whole
// timeout) on the name server's references, what is left of the budget on
// another server's. A system exception is judged here, where the origin
// of the reference is known: when it shows that the name server is lost,
// the connection is lost before the failure unwinds.
template <typename Call>
decltype(auto) CNSClientManager::Remote(CORBA::Object_ptr ref, Origin origin, Call&& call) {
  const bool nameServer = IsNameServerReference(ref, origin);
  const uint32_t timeoutMs = nameServer ? ApplyTimeout(ref) : ApplyForeignTimeout(ref);
  try {
    return call();
  } catch (const CORBA::SystemException& ex) {
    const Status status = StatusOf(ex);
    if (IsNameServerLoss(ex, nameServer, timeoutMs)) LoseConnection(status);
    throw RemoteFailure{status, nameServer};
  }
}

// `body` returns the operation's Status. A failure judged by Remote keeps
// its Status; any other CORBA exception (a naming user exception, or a
// system exception of a reference that is not the name server's) becomes
// its code; anything else is code 2 with the function and step.
template <typename Body>
Status CNSClientManager::Guarded(const char* function, const char* const& step, Body&& body) {
  try {
    return body();
  } catch (const RemoteFailure& failure) {
    return failure.status;
  } catch (const CORBA::Exception& ex) {
    return StatusOf(ex);
  } catch (...) {
    return GenericError(function, step);
  }
}

#endif
