// Register and Reregister: publish a name in the name server, recording it
// in the names-object tree first so that it can be replayed.
#include "env.h"
#include "manager.h"
#include "trace.h"

CosNaming::NamingContext_ptr CNSClientManager::GetRootContext() {
  ManagerLock lock(m_mutex);
  if (!m_connected) {
    STRACE(0, NSCLIENT_SRC, "CNSClientManager::Register(): failed to retrieve name service handle.");
    return CosNaming::NamingContext::_nil();
  }
  return CosNaming::NamingContext::_duplicate(m_rootContext);
}

namespace {

SWCharString NodeAuthId() { return SEnv::GetEnv("QVNNODEAUTHID"); }

}  // namespace

bool CNSClientManager::Register(const NamePath& context, const NamePath& name,
                                CORBA::Object_ptr object, bool isNewContext) {
  const unsigned long processId = CSIProcess::GetCurrentProcessID();
  const SWCharString nodeAuthId = NodeAuthId();
  return RegisterLocked(context, name, object, isNewContext, processId, nodeAuthId);
}

bool CNSClientManager::Reregister(const NamePath& context, const NamePath& name,
                                  CORBA::Object_ptr object, bool isContext) {
  const unsigned long processId = CSIProcess::GetCurrentProcessID();
  const SWCharString nodeAuthId = NodeAuthId();
  return ReregisterLocked(context, name, object, isContext, processId, nodeAuthId);
}

// Narrows the root for a naming operation. A root that is no naming
// context is a leaf: report `leafMessage` and raise CannotProceed (unless
// an error is already recorded), which the caller's handler records.
CosNaming::NamingContext_ptr CNSClientManager::NarrowRoot(CORBA::Object_ptr root,
                                                          const char* leafMessage) {
  CosNaming::NamingContext_ptr context = CosNaming::NamingContext::_narrow(root);
  if (CORBA::is_nil(context)) {
    SOFT_ASSERT(false, NSCLIENT_SRC, "false", leafMessage);
    if (GetLastErrorCode() == NSERR_NONE)
      throw CosNaming::NamingContext::CannotProceed(CosNaming::NamingContext::_nil(),
                                                    CosNaming::Name());
  }
  return context;
}

bool CNSClientManager::RegisterLocked(const NamePath& context, const NamePath& name,
                                      CORBA::Object_ptr object, bool isNewContext,
                                      unsigned long processId, const SWCharString& nodeAuthId) {
  static const char* const kFunction = "CNSClientManager::Register()";
  ManagerLock lock(m_mutex);
  CosNaming::NamingContext_var root = GetRootContext();
  if (CORBA::is_nil(root)) return false;
  NamePath fullPath = context;
  AppendPath(fullPath, name);
  ClearError();
  CORBA::Object_var objectCopy = CORBA::Object::_duplicate(object);
  const char* step = "narrow naming context";
  Recorded(kFunction, step, [&] {
    CosNaming::NamingContext_var nc =
        NarrowRoot(root, "Cannot perform register operation on a leaf context.");
    if (CORBA::is_nil(nc)) return;
    CosNaming::Name cosName;
    ToCosNamingName(fullPath, cosName);
    UpdateNamesObjectTree(NamePath(), fullPath, isNewContext ? CORBA::Object::_nil() : object,
                          true, false);
    if (isNewContext) {
      step = "bind new context";
      objectCopy = nc->bind_new_context(cosName);
    } else {
      step = "bind object";
      AppendObjectSuffix(cosName, processId, nodeAuthId);
      nc->bind(cosName, objectCopy);
    }
  });
  return GetLastErrorCode() == NSERR_NONE;
}

bool CNSClientManager::ReregisterLocked(const NamePath& context, const NamePath& name,
                                        CORBA::Object_ptr object, bool isContext,
                                        unsigned long processId,
                                        const SWCharString& nodeAuthId) {
  static const char* const kFunction = "CNSClientManager::Reregister()";
  ManagerLock lock(m_mutex);
  CosNaming::NamingContext_var root = GetRootContext();
  if (CORBA::is_nil(root)) return false;
  NamePath fullPath = context;
  AppendPath(fullPath, name);
  ClearError();
  CORBA::Object_var objectCopy = CORBA::Object::_duplicate(object);
  const char* step = "narrow naming context";
  Recorded(kFunction, step, [&] {
    CosNaming::NamingContext_var nc =
        NarrowRoot(root, "Cannot perform bind operation on a leaf context.");
    if (CORBA::is_nil(nc)) return;
    CosNaming::Name cosName;
    ToCosNamingName(fullPath, cosName);
    UpdateNamesObjectTree(NamePath(), fullPath, objectCopy, true, false);
    if (isContext) {
      step = "narrow object";
      CosNaming::NamingContext_var asContext = CosNaming::NamingContext::_narrow(objectCopy);
      step = "reregister context";
      nc->rebind_context(cosName, asContext);
    } else {
      step = "reregister object";
      AppendObjectSuffix(cosName, processId, nodeAuthId);
      nc->rebind(cosName, objectCopy);
    }
  });
  return GetLastErrorCode() == NSERR_NONE;
}
