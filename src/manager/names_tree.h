// NameObjNode: the tree of every name a handle registered or unregistered,
// kept for replay after a name-server restart. Children keep insertion
// order. A node with few children finds one by scanning them; past that a
// hash index of their case-folded names (ChildIndex) finds it without a
// scan, and holds no copy of any name.
#ifndef NSCLIENT_MANAGER_NAMES_TREE_H
#define NSCLIENT_MANAGER_NAMES_TREE_H

#include <omniORB4/CORBA.h>

#include <vector>

#include "child_index.h"
#include "namepath.h"

class NameObjNode {
 public:
  NameObjNode(const NamePath& component, CORBA::Object_ptr object, bool replay);
  ~NameObjNode();
  NameObjNode(const NameObjNode&) = delete;
  NameObjNode& operator=(const NameObjNode&) = delete;

  // Returns the node of the path's last name (null for an empty path).
  static NameObjNode* InsertPath(NameObjNode* node, const NamePath& path,
                                 CORBA::Object_ptr object, bool replay);
  static void MarkUnregistered(NameObjNode* node, const NamePath& path, bool replay);
  static NameObjNode* FindPath(NameObjNode* node, const NamePath& path);

  // Replaces the stored object with a duplicate of `object`; sets m_replay.
  void SetObject(CORBA::Object_ptr object, bool replay);

  bool m_unregistered = false;
  bool m_replay = false;
  // The name was registered as a naming context: a new one (nil m_object)
  // or the caller's context reference; a replay binds it as a context.
  bool m_isContext = false;
  NamePath m_name;  // this node's component (id and kind)
  CORBA::Object_ptr m_object;
  std::vector<NameObjNode*> m_children;  // owned, insertion order

 private:
  NameObjNode* FindChild(const ComponentView& component) const;
  NameObjNode* AppendChild(const ComponentView& component, CORBA::Object_ptr object, bool replay);

  // Built once the node has more children than a scan should visit.
  ChildIndex m_index;
};

#endif
