// Error codes and descriptions of CORBA exceptions.
#include "corba_errors.h"

#include <cstdio>

#include "corbaext.h"
#include "nsclient.h"

// Tests system exceptions first, so a system exception never reaches the naming or user branches;
// the five naming exceptions precede the catch-all UserException test, which would otherwise claim
// them.
uint32_t CorbaErrorCode(const CORBA::Exception& ex) {
  if (const CORBA::SystemException* sys = CORBA::SystemException::_downcast(&ex)) {
    if (CORBA::OBJECT_NOT_EXIST::_downcast(sys)) return NS_ERR_OBJECT_NOT_EXIST;
    if (CORBA::COMM_FAILURE::_downcast(sys)) return NS_ERR_COMM_FAILURE;
    if (CORBA::SOCKS_NEGOTIATION::_downcast(sys)) return NS_ERR_SOCKS_NEGOTIATION;
    if (CORBA::SOCKS_SERVER::_downcast(sys)) return NS_ERR_SOCKS_SERVER;
    // Any other system exception, TRANSIENT among them, gets the generic system code.
    return NS_ERR_SYSTEM_EXCEPTION;
  }
  using NC = CosNaming::NamingContext;
  if (NC::InvalidName::_downcast(&ex)) return NS_ERR_INVALID_NAME;
  if (NC::AlreadyBound::_downcast(&ex)) return NS_ERR_ALREADY_BOUND;
  if (NC::NotFound::_downcast(&ex)) return NS_ERR_NOT_FOUND;
  if (NC::CannotProceed::_downcast(&ex)) return NS_ERR_CANNOT_PROCEED;
  if (NC::NotEmpty::_downcast(&ex)) return NS_ERR_NOT_EMPTY;
  if (CORBA::UserException::_downcast(&ex)) return NS_ERR_USER_EXCEPTION;
  return NS_ERR_EXCEPTION;
}

bool IsCallTimeout(const CORBA::SystemException& ex) {
  if (CORBA::TIMEOUT::_downcast(&ex) != nullptr) return true;
  // A TRANSIENT counts as a timeout only with omniORB's call-timed-out minor code; other TRANSIENT
  // minors are ordinary failures.
  return CORBA::TRANSIENT::_downcast(&ex) != nullptr && ex.minor() == omni::TRANSIENT_CallTimedout;
}

std::string DescribeSystemException(const CORBA::SystemException& ex) {
  // A null name falls back to "SystemException".
  std::string text = ex._name() ? ex._name() : "SystemException";
  const char* minor = ex.NP_minorString();
  if (minor != nullptr && *minor != '\0') {
    text += std::string(" (") + minor + ")";
  } else {
    char hex[32];
    // Without a minor string the raw minor code is shown in hex, e.g. minor 5 gives " (minor
    // 0x5)".
    std::snprintf(hex, sizeof hex, " (minor 0x%lx)", static_cast<unsigned long>(ex.minor()));
    text += hex;
  }
  // A name server refuses what the client's identity has no right to; the
  // refusal is final, whichever server or connection is tried.
  if (CORBA::NO_PERMISSION::_downcast(&ex) != nullptr)
    text += ": the server refused the operation for this identity";
  return text;
}
