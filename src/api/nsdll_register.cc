// Exported registration functions, with one reconnect and retry when the
// first attempt failed because the connection was lost.
#include "api_call.h"
#include "manager.h"
#include "nsclient.h"
#include "trace.h"

int NS_Register(NSHandle handle, const NCKey* context, const NCKey* name,
                CORBA::Object_ptr object) {
  CORBA::Object_var owned = object;
  if (handle == nullptr) return 0;
  NamePath contextPath, namePath;
  if (!ReadPath(handle, context, contextPath) || !ReadPath(handle, name, namePath)) return 0;
  ApiCall call(handle);
  if (!call.Entered()) return 0;
  const bool isNewContext = CORBA::is_nil(object);
  return WithRetry(handle,
                   [&] { return handle->Register(contextPath, namePath, object, isNewContext); })
             ? 1
             : 0;
}

int NS_Reregister(NSHandle handle, const NCKey* context, const NCKey* name,
                  CORBA::Object_ptr object) {
  CORBA::Object_var owned = object;
  if (handle == nullptr) return 0;
  if (CORBA::is_nil(object)) return NS_Register(handle, context, name, CORBA::Object::_nil());
  NamePath contextPath, namePath;
  if (!ReadPath(handle, context, contextPath) || !ReadPath(handle, name, namePath)) return 0;
  // May ask the object's server; an exception here reaches the caller.
  CosNaming::NamingContext_var asContext = CosNaming::NamingContext::_narrow(object);
  const bool isContext = !CORBA::is_nil(asContext);
  ApiCall call(handle);
  if (!call.Entered()) return 0;
  return WithRetry(handle,
                   [&] { return handle->Reregister(contextPath, namePath, object, isContext); })
             ? 1
             : 0;
}

int NS_Unregister(NSHandle handle, const NCKey* context, const NCKey* name) {
  if (handle == nullptr) return 0;
  NamePath contextPath, namePath;
  if (!ReadPath(handle, context, contextPath) || !ReadPath(handle, name, namePath)) return 0;
  ApiCall call(handle);
  if (!call.Entered()) return 0;
  return WithRetry(handle, [&] { return handle->Unregister(contextPath, namePath); }) ? 1 : 0;
}

int NS_Rename(NSHandle handle, const NCKey* context, const NCKey* oldName, const NCKey* newName) {
  if (handle == nullptr) return 0;
  NamePath contextPath, oldPath, newPath;
  if (!ReadPath(handle, context, contextPath) || !ReadPath(handle, oldName, oldPath) ||
      !ReadPath(handle, newName, newPath))
    return 0;
  ApiCall call(handle);
  if (!call.Entered()) return 0;
  return WithRetry(handle, [&] { return handle->Rename(contextPath, oldPath, newPath); }) ? 1 : 0;
}

bool NS_ReregisterAll(NSHandle handle) {
  if (handle == nullptr) return false;
  ApiCall call(handle);
  if (!call.Entered()) return false;
  handle->ClearError();
  return WithRetry(handle, [&] { return handle->ReregisterAll(); });
}

bool NS_UnregisterAll(NSHandle handle) {
  if (handle == nullptr) return false;
  ApiCall call(handle);
  if (!call.Entered()) return false;
  handle->ClearError();
  return WithRetry(handle, [&] { return handle->UnregisterAll(); });
}
