// Exported exact lookup and listing.
#include "manager.h"
#include "nsclient.h"
#include "read_path.h"
#include "result_array.h"

int NS_ResolveName(NSHandle handle, const NCKey* context, const NCKey* name,
                   CORBA::Object_ptr* object) {
  // The out reference is set to nil before the handle check, so it stays nil on every later
  // failure.
  if (object == nullptr) return 0;
  *object = CORBA::Object::_nil();
  if (handle == nullptr) return 0;
  NamePath contextPath, namePath;
  // Each step runs only if the one before it succeeded, so status holds the first failure, and
  // that failure is recorded too.
  Status status = ReadPath(context, contextPath);
  if (status.ok()) status = ReadPath(name, namePath);
  if (status.ok()) status = CheckFullPath(contextPath, namePath);
  CORBA::Object_var found;
  if (status.ok()) status = handle->CallResolve(Joined(contextPath, namePath), found);
  handle->Record(status);
  handle->DeliverEvents();
  if (!status.ok()) return 0;
  *object = found._retn();
  return 1;
}

int NS_ListContext(NSHandle handle, const NCKey* context, Naming_Context_Info** items,
                   uint32_t* count) {
  if (items == nullptr || count == nullptr) return 0;
  *items = nullptr;
  *count = 0;
  if (handle == nullptr) return 0;
  NamePath contextPath;
  // Only ReadPath is applied here, not CheckFullPath, so a context whose id is empty still reaches
  // CallList.
  Status status = ReadPath(context, contextPath);
  ResultList results;
  if (status.ok()) status = handle->CallList(contextPath, results);
  // An empty listing succeeds with a null array and a count of 0, unlike NS_FindNSItems, which
  // returns 0.
  if (status.ok() && !results.empty()) {
    Naming_Context_Info* array = AllocateArray(results);
    if (array == nullptr) {
      status = Status(NS_ERR_EXCEPTION);
    } else {
      *items = array;
      *count = static_cast<uint32_t>(results.size());
    }
  }
  handle->Record(status);
  handle->DeliverEvents();
  return status.ok() ? 1 : 0;
}
