// NameObjNode: the tree of every name a handle registered or unregistered,
// kept for replay after a name-server restart. Children keep insertion
// order; an index by case-insensitive key finds a child without a scan.
#ifndef NSCLIENT_MANAGER_NAMES_TREE_H
#define NSCLIENT_MANAGER_NAMES_TREE_H

#include <omniORB4/CORBA.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "namepath.h"

class NameObjNode {
 public:
  NameObjNode(const NamePath& component, CORBA::Object_ptr object, bool replay);
  ~NameObjNode();
  NameObjNode(const NameObjNode&) = delete;
  NameObjNode& operator=(const NameObjNode&) = delete;

  static void InsertPath(NameObjNode* node, const NamePath& path, CORBA::Object_ptr object,
                         bool replay);
  static void MarkUnregistered(NameObjNode* node, const NamePath& path, bool replay);
  static NameObjNode* FindPath(NameObjNode* node, const NamePath& path);

  // Replaces the stored object with a duplicate of `object`; sets m_replay.
  void SetObject(CORBA::Object_ptr object, bool replay);

  bool m_unregistered = false;
  bool m_replay = false;
  // Set while the unbind of an unregistered name has not been confirmed by
  // the server: a later UnregisterAll sends it again.
  bool m_unbindPending = false;
  NamePath m_name;  // this node's component (id and kind)
  CORBA::Object_ptr m_object;
  std::vector<NameObjNode*> m_children;  // owned, insertion order

 private:
  NameObjNode* FindChild(const NamePath& component) const;
  NameObjNode* AppendChild(const NamePath& component, CORBA::Object_ptr object, bool replay);

  // Case-folded (id, kind) -> child, for constant-cost lookup.
  std::map<std::pair<std::u16string, std::u16string>, NameObjNode*> m_index;
};

#endif
