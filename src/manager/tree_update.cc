// The manager's entry to the names-object tree.
#include "manager.h"
#include "trace.h"

void CNSClientManager::UpdateNamesObjectTree(const NamePath& context, const NamePath& name,
                                             CORBA::Object_ptr object, bool replay,
                                             bool unregister) {
  static const char* const kFunction = "CNSClientManager::UpdateNamesObjectTree()";
  ManagerLock lock(m_mutex);
  if (m_namesObjTree == nullptr) {
    STRACE(1, NSCLIENT_SRC, "m_namesObjTree is null");
    return;
  }
  ClearError();
  const char* const step = "update the names-object tree";
  Recorded(kFunction, step, [&] {
    // The callers mostly pass the full path as `name` with an empty
    // context; then no joined copy is made.
    NamePath joined;
    if (!context.isEmpty()) joined = Joined(context, name);
    const NamePath& fullPath = context.isEmpty() ? name : joined;
    if (unregister)
      NameObjNode::MarkUnregistered(m_namesObjTree, fullPath, replay);
    else
      NameObjNode::InsertPath(m_namesObjTree, fullPath, object, replay);
  });
}
