// Error records: the library's last error of a handle, and the library's
// codes for CORBA exceptions raised in nsctl's own CosNaming calls.
#include "errors.h"

#include "corba_errors.h"
#include "text.h"

namespace nsctl {

// The library's text is used only when a handle exists and NS_GetLastError reports 1; otherwise
// the code stays 0 and the text empty.
Failure LastErrorOf(NSHandle handle, const std::string& what) {
  uint32_t code = 0;
  char16_t buffer[1024] = {};
  std::string text;
  if (handle != nullptr && NS_GetLastError(handle, &code, buffer, 1024) == 1)
    text = ToUtf8(buffer, 1024);
  // A failure must never carry the success code, so NS_OK becomes NS_ERR_EXCEPTION and main still
  // prints an error number.
  if (code == NS_OK) code = NS_ERR_EXCEPTION;
  if (text.empty()) return Failure(code, what);
  // An empty `what` gives the library's text alone; otherwise the result is "what: text".
  return Failure(code, what.empty() ? text : what + ": " + text);
}

Failure FromCorba(const CORBA::Exception& e, const std::string& what) {
  const uint32_t code = CorbaErrorCode(e);
  switch (code) {
    case NS_ERR_NOT_FOUND:
      return Failure(code, what + ": name not found");
    case NS_ERR_CANNOT_PROCEED:
      return Failure(code, what + ": the name server cannot proceed");
    case NS_ERR_INVALID_NAME:
      return Failure(code, what + ": invalid name");
    case NS_ERR_ALREADY_BOUND:
      return Failure(code, what + ": name already bound");
    case NS_ERR_NOT_EMPTY:
      return Failure(code, what + ": context not empty");
    default:
      break;
  }
  // System exceptions get the library's description; any other exception is named by _name(), or
  // "exception" when that is null.
  if (const CORBA::SystemException* sys = CORBA::SystemException::_downcast(&e))
    return Failure(code, what + ": " + DescribeSystemException(*sys));
  return Failure(code, what + ": " + (e._name() ? e._name() : "exception"));
}

}  // namespace nsctl
