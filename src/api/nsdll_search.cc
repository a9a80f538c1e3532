// Exported search: find bindings by "%" pattern and give the result array
// back with NS_Release.
#include "manager.h"
#include "nsclient.h"
#include "read_path.h"
#include "result_array.h"

int NS_FindNSItems(NSHandle handle, const NCKey* context, const NCKey* pattern,
                   Naming_Context_Info** items, uint32_t* count) {
  if (items == nullptr || count == nullptr) return 0;
  *items = nullptr;
  *count = 0;
  if (handle == nullptr) return 0;
  NamePath contextPath, patternPath;
  // Neither path goes through CheckFullPath, unlike registration and resolution.
  Status status = ReadPath(context, contextPath);
  if (status.ok()) status = ReadPath(pattern, patternPath);
  ResultList results;
  if (status.ok()) status = handle->CallFind(contextPath, patternPath, results);
  // The status is recorded before the array is built; an allocation failure below records again
  // and replaces it.
  handle->Record(status);
  handle->DeliverEvents();
  // Nothing found: 0 with code 0.
  if (!status.ok() || results.empty()) return 0;
  Naming_Context_Info* array = AllocateArray(results);
  if (array == nullptr) {
    handle->Record(Status(NS_ERR_EXCEPTION));
    return 0;
  }
  *items = array;
  *count = static_cast<uint32_t>(results.size());
  return 1;
}

int NS_Release(Naming_Context_Info** items) {
  if (items == nullptr) return 0;
  // A null array is accepted, so an empty result or one already released can be passed; setting it
  // to null makes a repeated call harmless.
  if (*items != nullptr) FreeArray(*items);
  *items = nullptr;
  return 1;
}
