// The naming graph: walking names, binding, listing and renaming under
// one lock, with the standard NamingContext exceptions.
#include "naming_graph.h"

#include <ctime>
#include <utility>

namespace {

using CosNaming::NamingContext;

// Components from..end of a name (rest_of_name of the exceptions).
CosNaming::Name Tail(const CosNaming::Name& name, CORBA::ULong from) {
  // An empty name comes back when from is at or past the end. For example, a three-component name
  // with from 1 yields components 1 and 2, renumbered as 0 and 1.
  CosNaming::Name rest;
  if (from >= name.length()) return rest;
  rest.length(name.length() - from);
  for (CORBA::ULong i = from; i < name.length(); ++i) rest[i - from] = name[i];
  return rest;
}

// Every walk of a name starts here, so an empty name becomes InvalidName before any context is
// looked up or created. Rename also calls it on its new name.
void CheckName(const CosNaming::Name& name) {
  if (name.length() == 0) throw NamingContext::InvalidName();
}

// Binding timestamps are seconds from std::time, narrowed to CORBA::Long for the extended
// listings.
CORBA::Long Now() { return static_cast<CORBA::Long>(std::time(nullptr)); }

// The one-component name under which a listing reports a binding.
template <typename Key>
void SetListedName(CosNaming::Name& name, const Key& key) {
  // Each binding is keyed by one (id, kind) pair, so a listed name always has exactly one
  // component. The strings are copied out of the key into the name's string members.
  name.length(1);
  name[0].id = key.id.c_str();
  name[0].kind = key.kind.c_str();
}

}  // namespace

// Indexing the map default-constructs the root context, so it exists, with no home, before any
// call. The ids of all other contexts come after it through m_nextId.
NamingGraph::NamingGraph(ContextRefs& refs) : m_refs(refs) { m_contexts[kRootContext]; }

bool NamingGraph::Exists(ContextId id) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_contexts.count(id) != 0;
}

// Callers already hold m_mutex. An unknown id, such as one destroyed earlier, becomes
// OBJECT_NOT_EXIST rather than a naming exception.
NamingGraph::Context& NamingGraph::ContextOrThrow(ContextId id) {
  auto it = m_contexts.find(id);
  if (it == m_contexts.end()) throw CORBA::OBJECT_NOT_EXIST(0, CORBA::COMPLETED_NO);
  return it->second;
}

// Ids only grow and are never handed out twice, so an id that has been destroyed never comes back
// as a new context. The caller holds the lock.
ContextId NamingGraph::CreateContext() {
  ContextId id = m_nextId++;
  m_contexts[id];
  return id;
}

// A home is recorded only for a binding to one of this server's contexts that has none yet. The
// first binding to reach a context therefore fixes its path, and later aliases leave that path
// alone.
void NamingGraph::Homed(const Binding& b, ContextId parent, const Key& key) {
  if (!b.local) return;
  auto it = m_contexts.find(*b.local);
  if (it != m_contexts.end() && !it->second.home) it->second.home = Home{parent, key};
}

// The home is cleared only when it is exactly this (parent, key) slot. Removing another alias of
// the same context keeps its path.
void NamingGraph::Unhomed(const Binding& b, ContextId parent, const Key& key) {
  if (!b.local) return;
  auto it = m_contexts.find(*b.local);
  if (it == m_contexts.end() || !it->second.home) return;
  const Home& home = *it->second.home;
  if (home.parent == parent && home.key.id == key.id && home.key.kind == key.kind)
    it->second.home.reset();
}

// Follows home links from id up to the root, collecting key ids, then reverses them. For example,
// a context bound as b inside a context bound as a under the root yields {a, b}. Kinds are
// dropped, and the root itself gives an empty vector.
std::optional<std::vector<std::string>> NamingGraph::PathOf(ContextId id) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::string> reversed;
  // A chain of homes longer than the number of contexts is a loop.
  for (size_t steps = 0; id != kRootContext; ++steps) {
    auto it = m_contexts.find(id);
    // A missing context or a missing home anywhere on the chain means the context cannot be
    // reached from the root, so there is no path.
    if (it == m_contexts.end() || !it->second.home || steps > m_contexts.size())
      return std::nullopt;
    reversed.push_back(it->second.home->key.id);
    id = it->second.home->parent;
  }
  return std::vector<std::string>(reversed.rbegin(), reversed.rend());
}

// For a context of this server, the reference is made by m_refs on each call, since such a binding
// keeps only the id. Either way the caller gets a new reference and must release it.
CORBA::Object_ptr NamingGraph::RefOf(const Binding& b) {
  if (b.local) return m_refs.RefFor(*b.local);
  return CORBA::Object::_duplicate(b.object.in());
}

// The listener list is copied now, under the lock, so the notice can be delivered after release
// even if listeners change in the meantime. A context with no listeners produces no notice.
// Callers call this before moving or erasing b, because it reads b.
void NamingGraph::Notify(ContextId id, BindingNotice::Kind kind, const Binding& b, const Key& key,
                         BindingNotices& notices) {
  Context& c = m_contexts[id];
  if (c.listeners.empty()) return;
  BindingNotice notice{kind, b.type == CosNaming::ncontext, id, {}, c.listeners};
  notice.component.id = key.id.c_str();
  notice.component.kind = key.kind.c_str();
  notices.push_back(std::move(notice));
}

// Follows every component except the last from start and returns the context that should hold the
// last one, together with its key. The last component itself is never looked up here. For a/b/c it
// descends through a and b and returns b's context with key c.
NamingGraph::Target NamingGraph::WalkToParent(ContextId start, const CosNaming::Name& name,
                                              bool create, BindingNotices* notices) {
  CheckName(name);
  ContextId currentId = start;
  Context* current = &ContextOrThrow(start);
  // CheckName guarantees at least one component, so last cannot underflow. A one-component name
  // skips the loop and targets start itself.
  const CORBA::ULong last = name.length() - 1;
  for (CORBA::ULong i = 0; i < last; ++i) {
    Key key{name[i].id.in(), name[i].kind.in()};
    auto it = current->bindings.find(key);
    if (it == current->bindings.end()) {
      // The rest of the name reported starts at the missing component. For a/b/c with a missing,
      // the rest is a/b/c.
      if (!create) throw NamingContext::NotFound(NamingContext::missing_node, Tail(name, i));
      ContextId child = CreateContext();
      current = &m_contexts[currentId];  // stays valid: std::map never moves nodes
      Binding b;
      b.type = CosNaming::ncontext;
      b.local = child;
      b.timestamp = Now();
      // The notice is taken before emplace, because b is moved there. It reports the new
      // intermediate context to the listeners of its parent.
      if (notices) Notify(currentId, BindingNotice::kAdded, b, key, *notices);
      current->bindings.emplace(key, std::move(b));
      // A context created on the way is homed at once at its parent and key, so PathOf can name
      // it.
      m_contexts[child].home = Home{currentId, key};
      currentId = child;
      current = &m_contexts[child];
      continue;
    }
    const Binding& b = it->second;
    // A non-context binding on the way is not_context, with the rest of the name starting at that
    // component.
    if (b.type != CosNaming::ncontext) {
      throw NamingContext::NotFound(NamingContext::not_context, Tail(name, i));
    }
    if (!b.local || m_contexts.count(*b.local) == 0) {
      // A context of another server, or one destroyed meanwhile: the
      // client may carry on from there itself.
      CORBA::Object_var ref = RefOf(b);
      CosNaming::NamingContext_var ctx = CosNaming::NamingContext::_unchecked_narrow(ref.in());
      // The rest starts after the component that names the foreign context. For a/b/c with a
      // foreign, the rest is b/c.
      throw NamingContext::CannotProceed(ctx.in(), Tail(name, i + 1));
    }
    currentId = *b.local;
    current = &m_contexts[currentId];
  }
  return Target{current, currentId, Key{name[last].id.in(), name[last].kind.in()}};
}

// BindObject and BindContext call this under their lock. The walk creates intermediate contexts
// before the last component is checked.
void NamingGraph::Store(ContextId start, const CosNaming::Name& name, Binding binding, bool rebind,
                        BindingNotices& notices) {
  Target t = WalkToParent(start, name, true, &notices);
  auto it = t.parent->bindings.find(t.key);
  // The timestamp is set on every store, so a rebind refreshes it.
  binding.timestamp = Now();
  if (it == t.parent->bindings.end()) {
    Notify(t.parentId, BindingNotice::kAdded, binding, t.key, notices);
    // A context binding takes its home here if it had none, as with the first bind_context of an
    // unbound context.
    Homed(binding, t.parentId, t.key);
    t.parent->bindings.emplace(t.key, std::move(binding));
    return;
  }
  if (!rebind) throw NamingContext::AlreadyBound();
  if (it->second.type != binding.type) {
    // rebind may not change the type of a binding.
    throw NamingContext::NotFound(
        binding.type == CosNaming::nobject ? NamingContext::not_object : NamingContext::not_context,
        Tail(name, name.length() - 1));
  }
  // The old target loses its home only if it was homed at this slot, and the new target gains this
  // slot only if it had no home.
  Notify(t.parentId, BindingNotice::kChanged, binding, t.key, notices);
  Unhomed(it->second, t.parentId, t.key);
  Homed(binding, t.parentId, t.key);
  it->second = std::move(binding);
}

void NamingGraph::BindObject(ContextId start, const CosNaming::Name& name, CORBA::Object_ptr obj,
                             bool rebind, BindingNotices& notices) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Binding b;
  b.type = CosNaming::nobject;
  // The duplicate gives the binding its own reference, which its Object_var releases.
  b.object = CORBA::Object::_duplicate(obj);
  Store(start, name, std::move(b), rebind, notices);
}

void NamingGraph::BindContext(ContextId start, const CosNaming::Name& name,
                              CORBA::Object_ptr context, bool rebind, BindingNotices& notices) {
  // A nil context is rejected before locking. LocalId is asked before the lock is taken.
  if (CORBA::is_nil(context)) throw CORBA::BAD_PARAM(0, CORBA::COMPLETED_NO);
  std::optional<ContextId> local = m_refs.LocalId(context);
  std::lock_guard<std::mutex> lock(m_mutex);
  Binding b;
  b.type = CosNaming::ncontext;
  // A reference to one of this server's contexts is stored by id only while that context still
  // exists. Otherwise the reference itself is kept, as for a context of another server.
  if (local && m_contexts.count(*local)) {
    b.local = local;
  } else {
    b.object = CORBA::Object::_duplicate(context);
  }
  Store(start, name, std::move(b), rebind, notices);
}

// AlreadyBound is checked before the new context is made, so a failing call creates nothing for
// the last component. Intermediate contexts from the walk are still made.
ContextId NamingGraph::BindNewContext(ContextId start, const CosNaming::Name& name,
                                      BindingNotices& notices) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Target t = WalkToParent(start, name, true, &notices);
  if (t.parent->bindings.count(t.key)) throw NamingContext::AlreadyBound();
  ContextId id = CreateContext();
  Binding b;
  b.type = CosNaming::ncontext;
  b.local = id;
  b.timestamp = Now();
  Context& parent = m_contexts[t.parentId];
  Notify(t.parentId, BindingNotice::kAdded, b, t.key, notices);
  parent.bindings.emplace(t.key, std::move(b));
  // The new context is homed at once, so PathOf can name it.
  m_contexts[id].home = Home{t.parentId, t.key};
  return id;
}

ContextId NamingGraph::NewContext() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return CreateContext();
}

// The walk creates nothing. A missing last component is NotFound, with a rest holding only that
// component. The caller owns the returned reference.
CORBA::Object_ptr NamingGraph::Resolve(ContextId start, const CosNaming::Name& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Target t = WalkToParent(start, name, false, nullptr);
  auto it = t.parent->bindings.find(t.key);
  if (it == t.parent->bindings.end()) {
    throw NamingContext::NotFound(NamingContext::missing_node, Tail(name, name.length() - 1));
  }
  return RefOf(it->second);
}

// The notice and the home update both read the binding, so they come before erase. Removing a
// context binding does not destroy the context.
void NamingGraph::Unbind(ContextId start, const CosNaming::Name& name, BindingNotices& notices) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Target t = WalkToParent(start, name, false, nullptr);
  auto it = t.parent->bindings.find(t.key);
  if (it == t.parent->bindings.end()) {
    throw NamingContext::NotFound(NamingContext::missing_node, Tail(name, name.length() - 1));
  }
  Notify(t.parentId, BindingNotice::kRemoved, it->second, t.key, notices);
  Unhomed(it->second, t.parentId, t.key);
  t.parent->bindings.erase(it);
}

// The new name is checked first, and the old name must be found before walking the new one, so an
// invalid or missing old name creates no intermediate contexts. Renaming a name to itself is
// AlreadyBound, because the slot is occupied.
void NamingGraph::Rename(ContextId start, const CosNaming::Name& oldName,
                         const CosNaming::Name& newName, BindingNotices& notices) {
  std::lock_guard<std::mutex> lock(m_mutex);
  CheckName(newName);
  Target from = WalkToParent(start, oldName, false, nullptr);
  if (from.parent->bindings.count(from.key) == 0) {
    throw NamingContext::NotFound(NamingContext::missing_node, Tail(oldName, oldName.length() - 1));
  }
  Target to = WalkToParent(start, newName, true, &notices);
  if (to.parent->bindings.count(to.key)) throw NamingContext::AlreadyBound();
  Context& source = m_contexts[from.parentId];
  auto it = source.bindings.find(from.key);
  Binding moved = std::move(it->second);
  source.bindings.erase(it);
  // The moved binding gets a fresh timestamp. The removal notice for the old parent is queued
  // before the addition notice for the new parent.
  moved.timestamp = Now();
  Notify(from.parentId, BindingNotice::kRemoved, moved, from.key, notices);
  Notify(to.parentId, BindingNotice::kAdded, moved, to.key, notices);
  // A context homed at the old slot is unhomed and then rehomed at the new slot, so its path
  // follows the rename.
  Unhomed(moved, from.parentId, from.key);
  Homed(moved, to.parentId, to.key);
  m_contexts[to.parentId].bindings.emplace(to.key, std::move(moved));
}

// Only empty contexts are removed, and NotEmpty is checked before the root rule. Bindings
// elsewhere that name this context stay; a walk through them ends in CannotProceed.
void NamingGraph::Destroy(ContextId id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Context& c = ContextOrThrow(id);
  if (!c.bindings.empty()) throw NamingContext::NotEmpty();
  // The root stays: every client finds the server through it.
  if (id == kRootContext) throw CORBA::NO_PERMISSION(0, CORBA::COMPLETED_NO);
  m_contexts.erase(id);
}

// The whole list is filled at once in map order, by id and then kind, with no iterator.
CosNaming::BindingList* NamingGraph::List(ContextId id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Context& c = ContextOrThrow(id);
  CosNaming::BindingList_var list = new CosNaming::BindingList;
  list->length(static_cast<CORBA::ULong>(c.bindings.size()));
  CORBA::ULong i = 0;
  for (const auto& [key, b] : c.bindings) {
    CosNaming::Binding& out = list[i++];
    SetListedName(out.binding_name, key);
    out.binding_type = b.type;
  }
  return list._retn();
}

// Same as List, with each binding's timestamp added.
CosNaming::ExtNamingContext::ExtendedBindingList* NamingGraph::ListAll(ContextId id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Context& c = ContextOrThrow(id);
  CosNaming::ExtNamingContext::ExtendedBindingList_var list =
      new CosNaming::ExtNamingContext::ExtendedBindingList;
  list->length(static_cast<CORBA::ULong>(c.bindings.size()));
  CORBA::ULong i = 0;
  for (const auto& [key, b] : c.bindings) {
    auto& out = list[i++];
    SetListedName(out.binding_name, key);
    out.binding_type = b.type;
    out.timestamp = b.timestamp;
  }
  return list._retn();
}

// Each entry carries a new reference. Context bindings are narrowed without a remote call and
// stored in the nc branch; all others go in obj.
CosNaming::ExtNamingContext_1_1::DetailedBindingList* NamingGraph::ListDetailed(ContextId id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Context& c = ContextOrThrow(id);
  CosNaming::ExtNamingContext_1_1::DetailedBindingList_var list =
      new CosNaming::ExtNamingContext_1_1::DetailedBindingList;
  list->length(static_cast<CORBA::ULong>(c.bindings.size()));
  CORBA::ULong i = 0;
  for (const auto& [key, b] : c.bindings) {
    auto& out = list[i++];
    SetListedName(out.binding_name, key);
    out.timestamp = b.timestamp;
    CORBA::Object_var ref = RefOf(b);
    if (b.type == CosNaming::ncontext) {
      CosNaming::NamingContext_var nc = CosNaming::NamingContext::_unchecked_narrow(ref.in());
      out.ncOrObj.nc(nc.in());
    } else {
      out.ncOrObj.obj(ref.in());
    }
  }
  return list._retn();
}

// A nil listener is rejected before locking. A listener equivalent to one already registered is
// not added again, so each context holds at most one of each.
void NamingGraph::AddListener(ContextId id, CosNaming::BindingListener_ptr listener) {
  if (CORBA::is_nil(listener)) throw CORBA::BAD_PARAM(0, CORBA::COMPLETED_NO);
  std::lock_guard<std::mutex> lock(m_mutex);
  Context& c = ContextOrThrow(id);
  for (const auto& l : c.listeners) {
    if (l->_is_equivalent(listener)) return;
  }
  c.listeners.push_back(CosNaming::BindingListener::_duplicate(listener));
}

// An unknown context or an unregistered listener is silently ignored, unlike in AddListener. Only
// the first match is removed, and AddListener allows no duplicates.
void NamingGraph::RemoveListener(ContextId id, CosNaming::BindingListener_ptr listener) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_contexts.find(id);
  if (it == m_contexts.end()) return;
  auto& ls = it->second.listeners;
  for (auto l = ls.begin(); l != ls.end(); ++l) {
    if ((*l)->_is_equivalent(listener)) {
      ls.erase(l);
      return;
    }
  }
}
