// Parsing object references given on the command line.
#include "objects.h"

#include "errors.h"

namespace nsctl {

// Only parsing happens here. A parse exception becomes a UsageError showing at most 60 characters
// of the text, with "..." when it was longer, and the exception's name.
CORBA::Object_ptr ParseReference(CORBA::ORB_ptr orb, const std::string& command,
                                 const std::string& text) {
  CORBA::Object_var object;
  try {
    object = orb->string_to_object(text.c_str());
  } catch (const CORBA::Exception& e) {
    throw UsageError(command, "cannot parse the object reference '" + text.substr(0, 60) +
                                  (text.size() > 60 ? "...'" : "'") + " (" + e._name() + ")");
  }
  if (CORBA::is_nil(object)) throw UsageError(command, "the object reference is nil");
  // _retn() hands the reference to the caller, who must release it.
  return object._retn();
}

}  // namespace nsctl
