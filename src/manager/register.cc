// Register and Reregister: publish a name in the name server and record the
// outcome in the names-object tree.
#include "remote.h"
#include "trace.h"

Status CNSClientManager::Register(const NamePath& context, const NamePath& name,
                                  CORBA::Object_ptr object, bool isNewContext) {
  CosNaming::Name cosName;
  ToCosNamingName(context, name, cosName);
  const Binding binding = isNewContext ? Binding::kNewContext : Binding::kObject;
  CORBA::Object_ptr recorded = isNewContext ? CORBA::Object::_nil() : object;
  const Status status =
      MakeEntry("CNSClientManager::Register()", cosName, binding, recorded, false);
  RecordRegistration(cosName, binding, recorded, status);
  return status;
}

Status CNSClientManager::Reregister(const NamePath& context, const NamePath& name,
                                    CORBA::Object_ptr object, bool isContext) {
  CosNaming::Name cosName;
  ToCosNamingName(context, name, cosName);
  // The caller has found the object to be a naming context; the narrow
  // here asks nobody.
  CORBA::Object_var recorded = isContext ? CosNaming::NamingContext::_unchecked_narrow(object)
                                         : CORBA::Object::_duplicate(object);
  const Binding binding = isContext ? Binding::kCallerContext : Binding::kObject;
  const Status status =
      MakeEntry("CNSClientManager::Reregister()", cosName, binding, recorded.in(), true);
  RecordRegistration(cosName, binding, recorded.in(), status);
  return status;
}
