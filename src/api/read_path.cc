// Reading the path arguments of the exported functions.
#include "read_path.h"

#include "manager.h"

// Unlike the ApiCall overload, this returns the error as a Status and touches no handle, so each
// caller chooses when to record it.
Status ReadPath(const NCKey* key, NamePath& path) {
  if (key == nullptr)
    return Status(NS_ERR_INVALID_NAME,
                  SWCharString(u"a path argument is null: ") +
                      CNSClientManager::GetErrorMessage(NS_ERR_INVALID_NAME));
  path = NamePath(key);
  if (path.hasEmptyName())
    return Status(NS_ERR_INVALID_NAME,
                  SWCharString(u"a path argument has an empty name: ") +
                      CNSClientManager::GetErrorMessage(NS_ERR_INVALID_NAME));
  return Status();
}

Status CheckFullPath(const NamePath& context, const NamePath& name) {
  // One part with a non-empty id is enough; an empty context with a name whose id is non-empty
  // passes.
  if (!context.id.isEmpty() || !name.id.isEmpty()) return Status();
  return Status(NS_ERR_INVALID_NAME, SWCharString(u"the path names nothing: ") +
                                         CNSClientManager::GetErrorMessage(NS_ERR_INVALID_NAME));
}
