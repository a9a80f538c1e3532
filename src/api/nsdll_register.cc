// Exported registration functions.
#include "manager.h"
#include "nsclient.h"
#include "read_path.h"
#include "trace.h"

namespace {

// Records `status` as the calling thread's last error on the handle,
// delivers the events the call saw and gives the exported int result.
int Finish(NSHandle handle, const Status& status) {
  handle->Record(status);
  handle->DeliverEvents();
  return status.ok() ? 1 : 0;
}

// Reads a context and a name; the full path must name something.
Status ReadContextAndName(const NCKey* context, const NCKey* name, NamePath& contextPath,
                          NamePath& namePath) {
  Status status = ReadPath(context, contextPath);
  if (status.ok()) status = ReadPath(name, namePath);
  if (status.ok()) status = CheckFullPath(contextPath, namePath);
  return status;
}

}  // namespace

int NS_Register(NSHandle handle, const NCKey* context, const NCKey* name,
                CORBA::Object_ptr object) {
  CORBA::Object_var owned = object;
  if (handle == nullptr) return 0;
  NamePath contextPath, namePath;
  Status status = ReadContextAndName(context, name, contextPath, namePath);
  if (status.ok()) status = handle->CallRegister(contextPath, namePath, object);
  return Finish(handle, status);
}

int NS_Reregister(NSHandle handle, const NCKey* context, const NCKey* name,
                  CORBA::Object_ptr object) {
  CORBA::Object_var owned = object;
  if (handle == nullptr) return 0;
  if (CORBA::is_nil(object)) return NS_Register(handle, context, name, CORBA::Object::_nil());
  NamePath contextPath, namePath;
  Status status = ReadContextAndName(context, name, contextPath, namePath);
  if (!status.ok()) return Finish(handle, status);
  // The context test may ask the object's server, within the call timeout;
  // its CORBA exception (a TIMEOUT, a TRANSIENT...) reaches the caller.
  return Finish(handle, handle->CallReregister(contextPath, namePath, object));
}

int NS_Unregister(NSHandle handle, const NCKey* context, const NCKey* name) {
  if (handle == nullptr) return 0;
  NamePath contextPath, namePath;
  Status status = ReadContextAndName(context, name, contextPath, namePath);
  if (status.ok()) status = handle->CallUnregister(contextPath, namePath);
  return Finish(handle, status);
}

int NS_Rename(NSHandle handle, const NCKey* context, const NCKey* oldName, const NCKey* newName) {
  if (handle == nullptr) return 0;
  NamePath contextPath, oldPath, newPath;
  Status status = ReadContextAndName(context, oldName, contextPath, oldPath);
  if (status.ok()) status = ReadPath(newName, newPath);
  if (status.ok()) status = CheckFullPath(contextPath, newPath);
  if (status.ok()) status = handle->CallRename(contextPath, oldPath, newPath);
  return Finish(handle, status);
}

bool NS_ReregisterAll(NSHandle handle) {
  if (handle == nullptr) return false;
  return Finish(handle, handle->CallReregisterAll()) == 1;
}

bool NS_UnregisterAll(NSHandle handle) {
  if (handle == nullptr) return false;
  return Finish(handle, handle->CallUnregisterAll()) == 1;
}
