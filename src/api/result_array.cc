// Result arrays: the element count is kept in front of the first record,
// so that NS_Release needs nothing but the array pointer.
#include "result_array.h"

#include <new>

namespace {

constexpr size_t kHeaderSize = (sizeof(size_t) + alignof(Naming_Context_Info) - 1) /
                               alignof(Naming_Context_Info) * alignof(Naming_Context_Info);

}  // namespace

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
