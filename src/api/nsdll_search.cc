// Exported search: find bindings by "%" pattern and give the result array
// back with NS_Release.
#include <memory>
#include <new>

#include "read_path.h"
#include "manager.h"
#include "nsclient.h"

namespace {

// Result arrays keep their element count in front of the first record, so
// that NS_Release needs nothing but the array pointer.
constexpr size_t kHeaderSize = (sizeof(size_t) + alignof(Naming_Context_Info) - 1) /
                               alignof(Naming_Context_Info) * alignof(Naming_Context_Info);

Naming_Context_Info* AllocateArray(const ResultList& list) {
  void* block =
      ::operator new(kHeaderSize + list.size() * sizeof(Naming_Context_Info), std::nothrow);
  if (block == nullptr) return nullptr;
  *static_cast<size_t*>(block) = list.size();
  auto* items =
      reinterpret_cast<Naming_Context_Info*>(static_cast<unsigned char*>(block) + kHeaderSize);
  for (size_t i = 0; i < list.size(); ++i) new (&items[i]) Naming_Context_Info(list[i]);
  return items;
}

void FreeArray(Naming_Context_Info* items) {
  unsigned char* block = reinterpret_cast<unsigned char*>(items) - kHeaderSize;
  const size_t count = *reinterpret_cast<size_t*>(block);
  for (size_t i = count; i > 0; --i) items[i - 1].~Naming_Context_Info();
  ::operator delete(block);
}

}  // namespace

int NS_FindNSItems(NSHandle handle, const NCKey* context, const NCKey* pattern,
                   Naming_Context_Info** items, uint32_t* count) {
  if (items == nullptr || count == nullptr) return 0;
  *items = nullptr;
  *count = 0;
  if (handle == nullptr) return 0;
  NamePath contextPath, patternPath;
  Status status = ReadPath(context, contextPath);
  if (status.ok()) status = ReadPath(pattern, patternPath);
  ResultList results;
  if (status.ok()) status = handle->CallFind(contextPath, patternPath, results);
  handle->Record(status);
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
  if (*items != nullptr) FreeArray(*items);
  *items = nullptr;
  return 1;
}
