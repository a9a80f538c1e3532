// The names-object tree: every path a handle registered, reregistered,
// unregistered or renamed, one node per name, kept for replay after a
// name-server restart. Nodes are only marked, never removed, until the
// whole tree goes with the manager.
#include "names_tree.h"

#include <string>

#include "dotted_path.h"

namespace {

// Children a lookup scans before the node builds its index.
constexpr size_t kScanLimit = 8;

// Walks a path name by name without copying it. The names and their kinds
// are those of GetComponent(remaining, 0), the path left after each step
// those of GetRemainder(remaining, 1): a name ends where the dotted-path
// grammar ends it (dotted_path.h), only the path's last name carries its
// kind, an empty remaining id is one empty name without kind, and the walk
// ends when what remains is empty (so "a." without kind is the single name
// "a").
class PathCursor {
 public:
  explicit PathCursor(const NamePath& path)
      : m_id(path.id.str()), m_kind(path.kind.str()), m_empty(path.isEmpty()) {
    Locate();
  }

  // True when the path (before any step) is empty.
  bool PathIsEmpty() const { return m_empty; }
  ComponentView Current() const {
    // An empty remaining id is one empty name, which has no kind.
    const bool lastName = m_end == m_id.size() && m_start < m_id.size();
    return ComponentView{m_id.data() + m_start, m_end - m_start, m_kind.data(),
                         lastName ? m_kind.size() : 0};
  }
  // True when nothing remains after the current name.
  bool AtLast() const {
    if (m_start == m_id.size() || m_end == m_id.size()) return true;
    return m_end + 1 == m_id.size() && m_kind.empty();
  }
  void Next() {
    m_start = m_end + 1;
    Locate();
  }

 private:
  void Locate() { m_end = DottedPath::EndOfName(m_id, m_start); }

  const std::u16string& m_id;
  const std::u16string& m_kind;
  const bool m_empty;
  size_t m_start = 0;
  size_t m_end = 0;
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
  CORBA::release(m_object);
}

void NameObjNode::SetObject(CORBA::Object_ptr object, bool replay) {
  CORBA::Object_ptr copy = CORBA::Object::_duplicate(object);
  CORBA::release(m_object);
  m_object = copy;
  m_replay = replay;
}

NameObjNode* NameObjNode::FindChild(const ComponentView& component) const {
  if (!m_index.IsBuilt()) {
    for (NameObjNode* child : m_children)
      if (EqualNoCase(component, child->m_name)) return child;
    return nullptr;
  }
  const size_t position = m_index.Find(FoldedHash(component), [&](size_t p) {
    return EqualNoCase(component, m_children[p]->m_name);
  });
  return position == ChildIndex::npos ? nullptr : m_children[position];
}

NameObjNode* NameObjNode::AppendChild(const ComponentView& component, CORBA::Object_ptr object,
                                      bool replay) {
  const NamePath name(SWCharString(component.id, component.idLength),
                      SWCharString(component.kind, component.kindLength));
  auto child = std::make_unique<NameObjNode>(name, object, replay);
  const size_t position = m_children.size();
  m_children.push_back(child.get());
  try {
    if (m_index.IsBuilt()) {
      m_index.Add(FoldedHash(component), position);
    } else if (m_children.size() > kScanLimit) {
      ChildIndex built;
      for (size_t p = 0; p < m_children.size(); ++p)
        built.Add(FoldedHash(m_children[p]->m_name), p);
      m_index = std::move(built);
    }
  } catch (...) {
    // Keeps the index and the child list in step when the index cannot grow.
    m_children.pop_back();
    throw;
  }
  return child.release();
}

NameObjNode* NameObjNode::InsertPath(NameObjNode* node, const NamePath& path,
                                     CORBA::Object_ptr object, bool replay) {
  for (PathCursor cursor(path); node != nullptr; cursor.Next()) {
    const ComponentView name = cursor.Current();
    const bool last = cursor.AtLast();
    NameObjNode* child = node->FindChild(name);
    if (child != nullptr) {
      // An existing node keeps the letter case of the registration that
      // created it; only its state and, at the end, its object change.
      child->m_unregistered = false;
      child->m_replay = replay;
      if (last) child->SetObject(object, replay);
    } else {
      // Intermediate nodes created here hold no object.
      child = node->AppendChild(name, last ? object : CORBA::Object::_nil(), replay);
    }
    if (last) return child;
    node = child;
  }
  return nullptr;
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
  bool callReplay = replay;
  for (PathCursor cursor(path); node != nullptr && !node->m_unregistered; cursor.Next()) {
    NameObjNode* child = node->FindChild(cursor.Current());
    if (child == nullptr) break;
    if (cursor.AtLast()) {
      Mark(child, callReplay);
      break;
    }
    visited.push_back({child, callReplay});
    node = child;
    callReplay = false;
  }
  for (auto it = visited.rbegin(); it != visited.rend(); ++it) {
    if (it->child->m_children.empty()) Mark(it->child, it->replay);
  }
}

NameObjNode* NameObjNode::FindPath(NameObjNode* node, const NamePath& path) {
  PathCursor cursor(path);
  if (node != nullptr && cursor.PathIsEmpty()) return node;
  for (; node != nullptr; cursor.Next()) {
    NameObjNode* child = node->FindChild(cursor.Current());
    if (child == nullptr) return nullptr;
    if (cursor.AtLast()) return child;
    if (child->m_children.empty()) return nullptr;
    node = child;
  }
  return nullptr;
}
