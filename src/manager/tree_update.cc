// The manager's entry to the names-object tree.
#include "manager.h"
#include "trace.h"

void CNSClientManager::UpdateNamesObjectTree(const NamePath& fullPath, CORBA::Object_ptr object,
                                             bool isContext, bool unregister) {
  // After Term a handle records nothing.
  if (m_namesObjTree == nullptr) return;
  if (unregister) {
    NameObjNode::MarkUnregistered(m_namesObjTree, fullPath, true);
  } else {
    NameObjNode* leaf = NameObjNode::InsertPath(m_namesObjTree, fullPath, object, true);
    if (leaf != nullptr) leaf->m_isContext = isContext;
  }
}
