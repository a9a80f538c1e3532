// The names-object tree: every path a handle registered, reregistered,
// unregistered or renamed, one node per name, kept for replay after a
// name-server restart. Nodes are only marked, never removed, until the
// whole tree goes with the manager.
#include "names_tree.h"

namespace {

using ChildKey = std::pair<std::u16string, std::u16string>;

std::u16string Folded(const SWCharString& text) {
  std::u16string out = text.str();
  for (char16_t& c : out) c = FoldCase(c);
  return out;
}

// Two components compare equal ignoring case exactly when their folded
// keys are equal, so the index answers what a scan with KeysEqualNoCase
// would.
ChildKey KeyOf(const NamePath& component) {
  return ChildKey(Folded(component.id), Folded(component.kind));
}

// The first name of a path (with the path's kind only when it is the last
// name) and everything after it (empty when it was the last).
struct Split {
  explicit Split(const NamePath& path)
      : first(GetComponent(path, 0)), rest(GetRemainder(path, 1)) {}
  NamePath first;
  NamePath rest;
};

void Mark(NameObjNode* node, bool replay) {
  node->m_unregistered = true;
  node->m_replay = replay;
}

}  // namespace

NameObjNode::NameObjNode(const NamePath& component, CORBA::Object_ptr object, bool replay)
    : m_replay(replay), m_name(component), m_object(CORBA::Object::_duplicate(object)) {}

NameObjNode::~NameObjNode() {
  // Frees the subtree with an explicit stack so that a deep tree cannot
  // exhaust the thread's stack; each node's children are detached before
  // the node is deleted.
  std::vector<NameObjNode*> pending;
  pending.swap(m_children);
  while (!pending.empty()) {
    NameObjNode* node = pending.back();
    pending.pop_back();
    pending.insert(pending.end(), node->m_children.begin(), node->m_children.end());
    node->m_children.clear();
    delete node;
  }
  m_index.clear();
  CORBA::release(m_object);
}

void NameObjNode::SetObject(CORBA::Object_ptr object, bool replay) {
  CORBA::Object_ptr copy = CORBA::Object::_duplicate(object);
  CORBA::release(m_object);
  m_object = copy;
  m_replay = replay;
}

NameObjNode* NameObjNode::FindChild(const NamePath& component) const {
  const auto it = m_index.find(KeyOf(component));
  return it == m_index.end() ? nullptr : it->second;
}

NameObjNode* NameObjNode::AppendChild(const NamePath& component, CORBA::Object_ptr object,
                                      bool replay) {
  auto child = std::make_unique<NameObjNode>(component, object, replay);
  const auto slot = m_index.emplace(KeyOf(component), child.get());
  try {
    m_children.push_back(child.get());
  } catch (...) {
    // Keeps the index and the child list in step when the list cannot grow.
    if (slot.second) m_index.erase(slot.first);
    throw;
  }
  return child.release();
}

void NameObjNode::InsertPath(NameObjNode* node, const NamePath& path, CORBA::Object_ptr object,
                             bool replay) {
  NamePath remaining = path;
  while (node != nullptr) {
    const Split split(remaining);
    const bool last = split.rest.isEmpty();
    NameObjNode* child = node->FindChild(split.first);
    if (child != nullptr) {
      // An existing node keeps the letter case of the registration that
      // created it; only its state and, at the end, its object change.
      child->m_unregistered = false;
      child->m_replay = replay;
      if (last) child->SetObject(object, replay);
    } else {
      // Intermediate nodes created here hold no object.
      child = node->AppendChild(split.first, last ? object : CORBA::Object::_nil(), replay);
    }
    if (last) return;
    node = child;
    remaining = split.rest;
  }
}

void NameObjNode::MarkUnregistered(NameObjNode* node, const NamePath& path, bool replay) {
  // Descends along the path; the node found by a call is marked with that
  // call's flag, which is the caller's for a child of `node` and false
  // below it. A node on the way that has no children stands for the
  // longer path and is marked on the way back up.
  struct Visited {
    NameObjNode* child;
    bool replay;
  };
  std::vector<Visited> visited;
  NamePath remaining = path;
  bool callReplay = replay;
  while (node != nullptr && !node->m_unregistered) {
    const Split split(remaining);
    NameObjNode* child = node->FindChild(split.first);
    if (child == nullptr) break;
    if (split.rest.isEmpty()) {
      Mark(child, callReplay);
      break;
    }
    visited.push_back({child, callReplay});
    node = child;
    remaining = split.rest;
    callReplay = false;
  }
  for (auto it = visited.rbegin(); it != visited.rend(); ++it) {
    if (it->child->m_children.empty()) Mark(it->child, it->replay);
  }
}

NameObjNode* NameObjNode::FindPath(NameObjNode* node, const NamePath& path) {
  NamePath remaining = path;
  while (node != nullptr) {
    if (remaining.isEmpty()) return node;
    const Split split(remaining);
    NameObjNode* child = node->FindChild(split.first);
    if (child == nullptr) return nullptr;
    if (split.rest.isEmpty()) return child;
    if (child->m_children.empty()) return nullptr;
    node = child;
    remaining = split.rest;
  }
  return nullptr;
}
