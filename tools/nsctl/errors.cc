// Error records: the library's last error of a handle, and the library's
// codes for CORBA exceptions raised in nsctl's own CosNaming calls.
#include "errors.h"

#include "text.h"

namespace nsctl {

Failure LastErrorOf(NSHandle handle, const std::string& what) {
  uint32_t code = 0;
  char16_t buffer[1024] = {};
  std::string text;
  if (handle != nullptr && NS_GetLastError(handle, &code, buffer, 1024) == 1)
    text = ToUtf8(buffer, 1024);
  if (code == NS_OK) code = NS_ERR_EXCEPTION;
  if (text.empty()) return Failure(code, what);
  return Failure(code, what.empty() ? text : what + ": " + text);
}

Failure FromCorba(const CORBA::Exception& e, const std::string& what) {
  const std::string name = e._name() ? e._name() : "exception";
  const std::string message = what + ": " + name;
  if (CosNaming::NamingContext::NotFound::_downcast(&e))
    return Failure(NS_ERR_NOT_FOUND, what + ": name not found");
  if (CosNaming::NamingContext::CannotProceed::_downcast(&e))
    return Failure(NS_ERR_CANNOT_PROCEED, what + ": the name server cannot proceed");
  if (CosNaming::NamingContext::InvalidName::_downcast(&e))
    return Failure(NS_ERR_INVALID_NAME, what + ": invalid name");
  if (CosNaming::NamingContext::AlreadyBound::_downcast(&e))
    return Failure(NS_ERR_ALREADY_BOUND, what + ": name already bound");
  if (CosNaming::NamingContext::NotEmpty::_downcast(&e))
    return Failure(NS_ERR_NOT_EMPTY, what + ": context not empty");
  if (CORBA::COMM_FAILURE::_downcast(&e)) return Failure(NS_ERR_COMM_FAILURE, message);
  if (CORBA::OBJECT_NOT_EXIST::_downcast(&e)) return Failure(NS_ERR_OBJECT_NOT_EXIST, message);
  if (CORBA::SystemException::_downcast(&e)) return Failure(NS_ERR_SYSTEM_EXCEPTION, message);
  if (CORBA::UserException::_downcast(&e)) return Failure(NS_ERR_USER_EXCEPTION, message);
  return Failure(NS_ERR_EXCEPTION, message);
}

}  // namespace nsctl
