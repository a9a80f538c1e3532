// The result arrays that NS_FindNSItems and NS_ListContext give to the
// caller and NS_Release frees.
#ifndef NSCLIENT_API_RESULT_ARRAY_H
#define NSCLIENT_API_RESULT_ARRAY_H

#include "manager.h"
#include "nskey.h"

// A copy of `list` (references duplicated) in one block; null when memory
// is short.
Naming_Context_Info* AllocateArray(const ResultList& list);
// Frees an array of AllocateArray with the references it holds.
void FreeArray(Naming_Context_Info* items);

#endif
