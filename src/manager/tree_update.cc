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
    const NamePath fullPath = Joined(context, name);
    if (unregister)
      NameObjNode::MarkUnregistered(m_namesObjTree, fullPath, replay);
    else
      NameObjNode::InsertPath(m_namesObjTree, fullPath, object, replay);
  });
}
