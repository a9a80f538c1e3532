// The names-object tree: nodes keyed by their exact wire names, their
// states and the transitions of names_tree.h, the counts the probe picks a
// registration by, and the removal of nodes that hold nothing any more.
#include "names_tree.h"

#include <string_view>
#include <utility>

namespace {

// Children a lookup scans before the node builds its index.
constexpr size_t kScanLimit = 8;

}  // namespace

namespace {

// True when `key` (id + '\0' + kind) is the key of `component`, compared
// without building it.
bool KeyIs(const std::string& key, std::string_view id, std::string_view kind) {
  return key.size() == id.size() + 1 + kind.size() && key.compare(0, id.size(), id) == 0 &&
         key[id.size()] == '\0' && key.compare(id.size() + 1, kind.size(), kind) == 0;
}

}  // namespace

std::string ComponentKey(const CosNaming::NameComponent& component) {
  std::string key(component.id.in());
  key.push_back('\0');
  key += component.kind.in();
  return key;
}

// --- NameObjNode ---

NameObjNode::NameObjNode(std::string key, NameObjNode* parent)
    : m_key(std::move(key)), m_object(CORBA::Object::_nil()), m_parent(parent) {}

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

std::string_view NameObjNode::id() const {
  const std::string_view key(m_key);
  return key.substr(0, key.find('\0'));
}

std::string_view NameObjNode::kind() const {
  const std::string_view key(m_key);
  const size_t zero = key.find('\0');
  return zero == std::string_view::npos ? std::string_view() : key.substr(zero + 1);
}

NameObjNode* NameObjNode::FindChild(const CosNaming::NameComponent& component) const {
  const std::string_view id(component.id.in());
  const std::string_view kind(component.kind.in());
  if (!m_index.IsBuilt()) {
    for (NameObjNode* child : m_children)
      if (KeyIs(child->m_key, id, kind)) return child;
    return nullptr;
  }
  const size_t position = m_index.Find(
      KeyHash(id, kind), [&](size_t p) { return KeyIs(m_children[p]->m_key, id, kind); });
  return position == ChildIndex::npos ? nullptr : m_children[position];
}

NameObjNode* NameObjNode::AddChild(std::string key) {
  auto child = std::make_unique<NameObjNode>(std::move(key), this);
  const size_t position = m_children.size();
  m_children.push_back(child.get());
  try {
    if (m_index.IsBuilt()) {
      m_index.Add(KeyHash(child->m_key), position, m_children.size());
    } else if (m_children.size() > kScanLimit) {
      ChildIndex built;
      for (size_t p = 0; p < m_children.size(); ++p)
        built.Add(KeyHash(m_children[p]->m_key), p, p + 1);
      m_index = std::move(built);
    }
  } catch (...) {
    // Keeps the index and the child list in step when the index cannot grow.
    m_children.pop_back();
    throw;
  }
  return child.release();
}

size_t NameObjNode::PositionOf(const NameObjNode* child) const {
  if (m_index.IsBuilt()) {
    return m_index.Find(KeyHash(child->m_key), [&](size_t p) { return m_children[p] == child; });
  }
  for (size_t p = 0; p < m_children.size(); ++p)
    if (m_children[p] == child) return p;
  return ChildIndex::npos;
}

NameObjNode* NameObjNode::RemoveChild(size_t position) {
  NameObjNode* child = m_children[position];
  const size_t last = m_children.size() - 1;
  if (m_index.IsBuilt()) {
    m_index.Remove(KeyHash(child->m_key), position);
    if (position != last) m_index.Move(KeyHash(m_children[last]->m_key), last, position);
  }
  // The last child takes the free place: no child list is shifted.
  m_children[position] = m_children[last];
  m_children.pop_back();
  // A list that shrank far below its index (or its capacity) gives the
  // memory back, so that churn below one node does not keep it.
  if (m_index.IsBuilt() && m_children.size() * 8 < m_index.Capacity()) {
    m_index.Clear();
    if (m_children.size() > kScanLimit) {
      for (size_t p = 0; p < m_children.size(); ++p)
        m_index.Add(KeyHash(m_children[p]->m_key), p, p + 1);
    }
  }
  if (m_children.capacity() > 16 && m_children.size() * 4 < m_children.capacity())
    m_children.shrink_to_fit();
  child->m_parent = nullptr;
  return child;
}

// --- NamesTree ---

NamesTree::NamesTree() : m_root(std::string(1, '\0'), nullptr) {}

NamesTree::~NamesTree() = default;

NameObjNode* NamesTree::Locate(const CosNaming::Name& name) const {
  if (name.length() == 0) return nullptr;
  const NameObjNode* node = &m_root;
  for (CORBA::ULong i = 0; i < name.length() && node != nullptr; ++i)
    node = node->FindChild(name[i]);
  return const_cast<NameObjNode*>(node);
}

const NameObjNode* NamesTree::Find(const CosNaming::Name& name) const { return Locate(name); }

NameObjNode* NamesTree::Make(const CosNaming::Name& name) {
  NameObjNode* node = &m_root;
  for (CORBA::ULong i = 0; i < name.length(); ++i) {
    NameObjNode* child = node->FindChild(name[i]);
    if (child == nullptr) {
      child = node->AddChild(ComponentKey(name[i]));
      ++m_nodes;
    }
    node = child;
  }
  return node;
}

void NamesTree::SetState(NameObjNode* node, NameObjNode::State state) {
  const bool wasRegistration = node->IsRegistration();
  const bool wasPending = node->IsPending();
  node->m_state = state;
  if (node->IsPending() != wasPending) m_pending += node->IsPending() ? 1 : -1;
  if (node->IsRegistration() != wasRegistration) {
    for (NameObjNode* n = node; n != nullptr; n = n->m_parent)
      n->m_registrations += node->IsRegistration() ? 1 : -1;
  }
}

void NamesTree::DropChildren(NameObjNode* node) {
  if (node->m_children.empty()) return;
  // Counts first: what goes below `node` goes from every ancestor too.
  uint32_t registrations = node->m_registrations - (node->IsRegistration() ? 1 : 0);
  std::vector<const NameObjNode*> stack(node->m_children.begin(), node->m_children.end());
  while (!stack.empty()) {
    const NameObjNode* n = stack.back();
    stack.pop_back();
    if (n->IsPending()) --m_pending;
    --m_nodes;
    stack.insert(stack.end(), n->m_children.begin(), n->m_children.end());
  }
  for (NameObjNode* n = node; n != nullptr; n = n->m_parent) n->m_registrations -= registrations;
  std::vector<NameObjNode*> children;
  children.swap(node->m_children);
  node->m_index.Clear();
  for (NameObjNode* child : children) delete child;
}

void NamesTree::Prune(NameObjNode* node) {
  while (node != nullptr && node != &m_root && node->m_state == NameObjNode::State::kPath &&
         node->m_children.empty()) {
    NameObjNode* parent = node->m_parent;
    delete parent->RemoveChild(parent->PositionOf(node));
    --m_nodes;
    node = parent;
  }
}

void NamesTree::Register(const CosNaming::Name& name, NameObjNode::Binding binding,
                         CORBA::Object_ptr object, bool inPlace) {
  if (name.length() == 0) return;
  NameObjNode* node = Make(name);
  CORBA::Object_ptr copy = CORBA::Object::_duplicate(object);
  CORBA::release(node->m_object);
  node->m_object = copy;
  node->m_binding = binding;
  SetState(node,
           inPlace ? NameObjNode::State::kRegistered : NameObjNode::State::kPendingRegistration);
  // The names above a registration are bound as contexts: nothing there is
  // to be withdrawn any more.
  for (NameObjNode* n = node->m_parent; n != nullptr; n = n->m_parent)
    if (n->m_state == NameObjNode::State::kPendingWithdrawal)
      SetState(n, NameObjNode::State::kPath);
}

void NamesTree::Confirm(const CosNaming::Name& name) {
  NameObjNode* node = Locate(name);
  if (node != nullptr && node->m_state == NameObjNode::State::kPendingRegistration)
    SetState(node, NameObjNode::State::kRegistered);
}

void NamesTree::Withdraw(const CosNaming::Name& name, bool done) {
  if (name.length() == 0) return;
  NameObjNode* node = done ? Locate(name) : Make(name);
  if (node == nullptr) return;
  DropChildren(node);
  CORBA::release(node->m_object);
  node->m_object = CORBA::Object::_nil();
  SetState(node, done ? NameObjNode::State::kPath : NameObjNode::State::kPendingWithdrawal);
  Prune(node);
}

void NamesTree::Forget(const CosNaming::Name& name) {
  NameObjNode* node = Locate(name);
  if (node == nullptr) return;
  CORBA::release(node->m_object);
  node->m_object = CORBA::Object::_nil();
  SetState(node, NameObjNode::State::kPath);
  Prune(node);
}

bool NamesTree::Move(const CosNaming::Name& from, const CosNaming::Name& to, bool done) {
  NameObjNode* source = Locate(from);
  if (source == nullptr || to.length() == 0) return false;
  // The entries at and below `from`, with their names relative to it.
  std::vector<NamesEntry> moved;
  std::vector<std::pair<const NameObjNode*, CosNaming::Name>> stack{{source, CosNaming::Name()}};
  while (!stack.empty()) {
    auto [node, relative] = stack.back();
    stack.pop_back();
    if (node->m_state != NameObjNode::State::kPath) {
      moved.emplace_back();
      NamesEntry& entry = moved.back();
      entry.name = to;
      const CORBA::ULong base = entry.name.length();
      entry.name.length(base + relative.length());
      for (CORBA::ULong i = 0; i < relative.length(); ++i) entry.name[base + i] = relative[i];
      Fill(node, entry);
    }
    for (const NameObjNode* child : node->m_children) {
      CosNaming::Name below = relative;
      below.length(below.length() + 1);
      const std::string_view id = child->id();
      const std::string_view kind = child->kind();
      below[below.length() - 1].id = CORBA::string_dup(std::string(id).c_str());
      below[below.length() - 1].kind = CORBA::string_dup(std::string(kind).c_str());
      stack.emplace_back(child, std::move(below));
    }
  }
  if (moved.empty()) return false;
  // Moving a name below itself keeps the old name bound as a context.
  bool toBelowFrom = to.length() > from.length();
  for (CORBA::ULong i = 0; toBelowFrom && i < from.length(); ++i)
    toBelowFrom = ComponentKey(from[i]) == ComponentKey(to[i]);
  Withdraw(from, done || toBelowFrom);
  for (const NamesEntry& entry : moved) {
    if (entry.state == NameObjNode::State::kPendingWithdrawal) {
      Withdraw(entry.name, false);
    } else {
      Register(entry.name, entry.binding, entry.object,
               done && entry.state == NameObjNode::State::kRegistered);
    }
  }
  return true;
}

void NamesTree::Fill(const NameObjNode* node, NamesEntry& entry) const {
  entry.state = node->m_state;
  entry.binding = node->m_binding;
  entry.object = CORBA::Object::_duplicate(node->m_object);
}

std::vector<NamesEntry> NamesTree::Entries(bool pendingOnly) const {
  std::vector<NamesEntry> out;
  if (pendingOnly && m_pending == 0) return out;
  // Growing the vector would copy every name taken so far.
  out.reserve(pendingOnly ? m_pending : Registrations() + m_pending);
  CosNaming::Name path;
  // Depth-first, parents before children, with the path kept in `path`.
  struct Frame {
    const NameObjNode* node;
    size_t next;
  };
  std::vector<Frame> stack{{&m_root, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.node->m_children.size()) {
      stack.pop_back();
      if (!stack.empty()) path.length(path.length() - 1);
      continue;
    }
    const NameObjNode* child = frame.node->m_children[frame.next++];
    path.length(path.length() + 1);
    path[path.length() - 1].id = CORBA::string_dup(std::string(child->id()).c_str());
    path[path.length() - 1].kind = CORBA::string_dup(std::string(child->kind()).c_str());
    const bool wanted =
        child->m_state != NameObjNode::State::kPath && (!pendingOnly || child->IsPending());
    if (wanted) {
      out.emplace_back();
      out.back().name = path;
      Fill(child, out.back());
    }
    stack.push_back({child, 0});
  }
  return out;
}

bool NamesTree::ChooseRegistration(uint64_t rotation, NamesEntry& entry) const {
  if (m_root.m_registrations == 0) return false;
  uint64_t index = rotation % m_root.m_registrations;
  const NameObjNode* node = &m_root;
  CosNaming::Name path;
  for (;;) {
    // Numbered in the order of Entries: the node itself, then each child's
    // subtree in turn.
    if (node != &m_root && node->IsRegistration()) {
      if (index == 0) break;
      --index;
    }
    const NameObjNode* next = nullptr;
    for (const NameObjNode* child : node->m_children) {
      if (index < child->m_registrations) {
        next = child;
        break;
      }
      index -= child->m_registrations;
    }
    if (next == nullptr) return false;  // counts out of step: never expected
    node = next;
    path.length(path.length() + 1);
    path[path.length() - 1].id = CORBA::string_dup(std::string(node->id()).c_str());
    path[path.length() - 1].kind = CORBA::string_dup(std::string(node->kind()).c_str());
  }
  entry.name = path;
  Fill(node, entry);
  return true;
}
