// ORB glue of the library: the SOCKS system exceptions that omniORB lacks,
// readable reasons of system exceptions, and UTF-16 <-> CORBA wide strings.
#ifndef NSCLIENT_PLATFORM_CORBAEXT_H
#define NSCLIENT_PLATFORM_CORBAEXT_H

#include <omniORB4/CORBA.h>

#include "swstring.h"

namespace CORBA {
// Failures of a SOCKS proxy. omniORB has no SOCKS support; these exist so
// that the error mapping of the library is complete and testable. They
// carry a reason text.
// (class SOCKS_NEGOTIATION, class SOCKS_SERVER: system exceptions with a
//  reason text, constructible as (reason, minor, completed) and caught
//  with `catch (const CORBA::SOCKS_SERVER&)` or _downcast.)
}  // namespace CORBA

// The readable reason of a system exception: its name, minor code and
// completion status (and, for the SOCKS failures, their reason text).
class GenericClientException {
 public:
  explicit GenericClientException(const CORBA::SystemException& ex);
  const SWCharString& get_Reason() const { return m_reason; }

 private:
  SWCharString m_reason;
};

// UTF-16 <-> the ORB's wide strings (CORBA::WChar is wchar_t here).
CORBA::WChar* ToCorbaWString(const SWCharString& text);  // CORBA::wstring_alloc'ed
SWCharString FromCorbaWString(const CORBA::WChar* text);

#endif
