// Exported search: find bindings by "%" pattern and give the result array
// back with NS_Release.
#include <memory>
#include <new>

#include "api_call.h"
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
  const NamePath contextPath(context);
  const NamePath patternPath(pattern);
  if (contextPath.hasEmptyName() || patternPath.hasEmptyName()) {
    handle->SetError(NS_ERR_INVALID_NAME, SWCharString(u"a path argument has an empty name: ") +
                                             handle->GetErrorMessage(NS_ERR_INVALID_NAME));
    return 0;
  }
  ApiCall call(handle);
  if (!call.Entered()) return 0;
  handle->ClearError();
  std::unique_ptr<ResultList> results;
  if (contextPath.isEmpty() && patternPath.isEmpty()) {
    CosNaming::NamingContext_var root = handle->GetRootContext();
    if (CORBA::is_nil(root)) return 0;
    results.reset(new ResultList(1));
    Naming_Context_Info& info = results->front();
    info.isContext = true;
    info.object = CORBA::Object::_duplicate(root);
  } else {
    ResultList* found = nullptr;
    CORBA::Object_var start = handle->Resolve(contextPath);
    bool ok = !CORBA::is_nil(start) && handle->Search(start._retn(), patternPath, found);
    if (!ok && !CallBudget::Expired() && handle->NeedsReconnect() &&
        handle->DoConnection(nullptr)) {
      // The second attempt starts from an empty list: what the first one
      // found before it failed would otherwise be reported twice.
      delete found;
      found = nullptr;
      start = handle->Resolve(contextPath);
      if (!CORBA::is_nil(start)) handle->Search(start._retn(), patternPath, found);
    }
    results.reset(found);
  }
  if (results && !results->empty()) {
    Naming_Context_Info* array = AllocateArray(*results);
    if (array == nullptr) return 0;
    *items = array;
    *count = static_cast<uint32_t>(results->size());
  }
  return *count != 0 ? 1 : 0;
}

int NS_Release(Naming_Context_Info** items) {
  if (items == nullptr) return 0;
  if (*items != nullptr) FreeArray(*items);
  *items = nullptr;
  return 1;
}
