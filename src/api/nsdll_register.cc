// Exported registration functions, with one reconnect and retry when the
// first attempt failed because the connection was lost.
#include "manager.h"
#include "nsclient.h"
#include "trace.h"

namespace {

// Runs `attempt`; after a failure that a reconnect may cure, reconnects to
// the current target and runs it exactly once more.
template <typename Attempt>
bool WithRetry(NSHandle handle, Attempt&& attempt) {
  if (attempt()) return true;
  if (!handle->NeedsReconnect()) return false;
  if (!handle->DoConnection(nullptr)) return false;
  return attempt();
}

// A path argument; a null record fails the call with a recorded error.
bool ReadPath(NSHandle handle, const NCKey* key, NamePath& path) {
  if (key == nullptr) {
    handle->SetError(NSERR_INVALID_NAME, SWCharString(u"a path argument is null: ") +
                                             handle->GetErrorMessage(NSERR_INVALID_NAME));
    return false;
  }
  path = NamePath(key);
  return true;
}

}  // namespace

int NS_Register(NSHandle handle, const NCKey* context, const NCKey* name,
                CORBA::Object_ptr object) {
  CORBA::Object_var owned = object;
  if (handle == nullptr) return 0;
  NamePath contextPath, namePath;
  if (!ReadPath(handle, context, contextPath) || !ReadPath(handle, name, namePath)) return 0;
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
  return WithRetry(handle,
                   [&] { return handle->Reregister(contextPath, namePath, object, isContext); })
             ? 1
             : 0;
}

int NS_Unregister(NSHandle handle, const NCKey* context, const NCKey* name) {
  if (handle == nullptr) return 0;
  NamePath contextPath, namePath;
  if (!ReadPath(handle, context, contextPath) || !ReadPath(handle, name, namePath)) return 0;
  return WithRetry(handle, [&] { return handle->Unregister(contextPath, namePath); }) ? 1 : 0;
}

int NS_Rename(NSHandle handle, const NCKey* context, const NCKey* oldName, const NCKey* newName) {
  if (handle == nullptr) return 0;
  NamePath contextPath, oldPath, newPath;
  if (!ReadPath(handle, context, contextPath) || !ReadPath(handle, oldName, oldPath) ||
      !ReadPath(handle, newName, newPath))
    return 0;
  return WithRetry(handle, [&] { return handle->Rename(contextPath, oldPath, newPath); }) ? 1 : 0;
}

bool NS_ReregisterAll(NSHandle handle) {
  if (handle == nullptr) return false;
  return WithRetry(handle, [&] { return handle->ReregisterAll(); });
}

bool NS_UnregisterAll(NSHandle handle) {
  if (handle == nullptr) return false;
  return WithRetry(handle, [&] { return handle->UnregisterAll(); });
}
