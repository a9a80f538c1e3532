// Naming context operations: argument checks, the graph call, and the
// change notices sent once the graph is unlocked.
#include "context_servant.h"

#include "object_ids.h"
#include "stringified_name.h"

// The graph, refs, iterator table and gate are held by reference and must outlive the servant;
// only the POA Current is duplicated and owned here.
ContextServant::ContextServant(NamingGraph& graph, ContextRefs& refs, IteratorTable& iterators,
                               IteratorRefs& iteratorRefs, PortableServer::Current_ptr current,
                               std::optional<ContextId> fixed, Gate& gate)
    : m_graph(graph),
      m_refs(refs),
      m_iterators(iterators),
      m_iteratorRefs(iteratorRefs),
      m_current(PortableServer::Current::_duplicate(current)),
      m_fixed(fixed),
      m_gate(gate) {}

// The root servant answers from m_fixed without asking the POA Current. The default servant reads
// the object id of the request being served, so this works only inside an upcall.
ContextId ContextServant::Current() {
  if (m_fixed) return *m_fixed;
  PortableServer::ObjectId_var oid = m_current->get_object_id();
  uint64_t id = 0;
  // An object id that is not a decimal number cannot name a context, so the request fails as if
  // the object were gone.
  if (!ParseNumericObjectId(oid.in(), id)) throw CORBA::OBJECT_NOT_EXIST(0, CORBA::COMPLETED_NO);
  return id;
}

// _unchecked_narrow takes the reference from RefFor as a naming context without a remote _is_a
// check; the caller owns the result.
CosNaming::NamingContext_ptr ContextServant::ContextRef(ContextId id) {
  CORBA::Object_var ref = m_refs.RefFor(id);
  return CosNaming::NamingContext::_unchecked_narrow(ref.in());
}

void ContextServant::Deliver(const BindingNotices& notices) {
  for (const BindingNotice& n : notices) {
    // The context reference is made once per notice and shared by all of its listeners.
    CosNaming::NamingContext_var ctx = ContextRef(n.context);
    for (const auto& listener : n.listeners) {
      try {
        switch (n.kind) {
          case BindingNotice::kAdded:
            n.isContext ? listener->context_added(ctx, n.component)
                        : listener->object_added(ctx, n.component);
            break;
          case BindingNotice::kRemoved:
            n.isContext ? listener->context_removed(ctx, n.component)
                        : listener->object_removed(ctx, n.component);
            break;
          case BindingNotice::kChanged:
            n.isContext ? listener->context_changed(ctx, n.component)
                        : listener->object_changed(ctx, n.component);
            break;
        }
      } catch (const CORBA::Exception&) {
        // Any CORBA exception drops the listener from that context, whether the call could not be
        // sent or the listener raised one. The other listeners of the same notice are still tried.
        m_graph.RemoveListener(n.context, listener.in());
      }
    }
  }
}

// Every writing operation keeps one order: find the context, pass the gate, change the graph while
// the gate's permit is held, release it, then deliver the notices collected meanwhile. This way
// listener calls, which wait on remote objects, never run with the graph locked.
void ContextServant::bind(const CosNaming::Name& n, CORBA::Object_ptr obj) {
  BindingNotices notices;
  const ContextId here = Current();
  auto permitted = m_gate.Write(WriteOp::kBind, here, n);
  // The false flag asks for plain bind; rebind passes true for the same graph call.
  m_graph.BindObject(here, n, obj, false, notices);
  permitted.unlock();
  Deliver(notices);
}

void ContextServant::rebind(const CosNaming::Name& n, CORBA::Object_ptr obj) {
  BindingNotices notices;
  const ContextId here = Current();
  auto permitted = m_gate.Write(WriteOp::kRebind, here, n);
  m_graph.BindObject(here, n, obj, true, notices);
  permitted.unlock();
  Deliver(notices);
}

void ContextServant::bind_context(const CosNaming::Name& n, CosNaming::NamingContext_ptr nc) {
  BindingNotices notices;
  const ContextId here = Current();
  auto permitted = m_gate.Write(WriteOp::kBindContext, here, n);
  m_graph.BindContext(here, n, nc, false, notices);
  permitted.unlock();
  Deliver(notices);
}

void ContextServant::rebind_context(const CosNaming::Name& n, CosNaming::NamingContext_ptr nc) {
  BindingNotices notices;
  const ContextId here = Current();
  // rebind_context replaces a context binding: the rebind right.
  auto permitted = m_gate.Write(WriteOp::kRebind, here, n);
  m_graph.BindContext(here, n, nc, true, notices);
  permitted.unlock();
  Deliver(notices);
}

// Reads give the gate the name as well as the context; they collect no notices.
CORBA::Object_ptr ContextServant::resolve(const CosNaming::Name& n) {
  const ContextId here = Current();
  m_gate.Read("resolve", here, &n);
  return m_graph.Resolve(here, n);
}

void ContextServant::unbind(const CosNaming::Name& n) {
  BindingNotices notices;
  const ContextId here = Current();
  auto permitted = m_gate.Write(WriteOp::kUnbind, here, n);
  m_graph.Unbind(here, n, notices);
  permitted.unlock();
  Deliver(notices);
}

CosNaming::NamingContext_ptr ContextServant::new_context() {
  // The existence check comes first, so a request on a destroyed context reports OBJECT_NOT_EXIST
  // rather than whatever the gate decides.
  if (!m_graph.Exists(Current())) throw CORBA::OBJECT_NOT_EXIST(0, CORBA::COMPLETED_NO);
  // A context bound nowhere has no path a right could name.
  m_gate.Administer("new_context");
  // The new context is bound in no context; the caller gets only its reference.
  return ContextRef(m_graph.NewContext());
}

CosNaming::NamingContext_ptr ContextServant::bind_new_context(const CosNaming::Name& n) {
  BindingNotices notices;
  const ContextId here = Current();
  auto permitted = m_gate.Write(WriteOp::kBindNewContext, here, n);
  // The id is kept so the reference is made after delivery, outside the permit.
  ContextId id = m_graph.BindNewContext(here, n, notices);
  permitted.unlock();
  Deliver(notices);
  return ContextRef(id);
}

// Destroy has its own gate check and collects no notices.
void ContextServant::destroy() {
  const ContextId here = Current();
  auto permitted = m_gate.Destroy(here);
  m_graph.Destroy(here);
}

void ContextServant::list(CORBA::ULong how_many, CosNaming::BindingList_out bl,
                          CosNaming::BindingIterator_out bi) {
  const ContextId here = Current();
  m_gate.Read("list", here);
  // Example: with 5 bindings and how_many 2, head gets bindings 0 and 1 and an iterator holds 2 to
  // 4. With how_many 5 or more, or an empty context, first equals total and no iterator is made.
  // With how_many 0, every binding goes to the iterator.
  CosNaming::BindingList_var all = m_graph.List(here);
  CORBA::ULong total = all->length();
  CORBA::ULong first = how_many < total ? how_many : total;
  CosNaming::BindingList_var head = new CosNaming::BindingList;
  head->length(first);
  for (CORBA::ULong i = 0; i < first; ++i) head[i] = all[i];
  if (first == total) {
    bi = CosNaming::BindingIterator::_nil();
  } else {
    CosNaming::BindingList_var rest = new CosNaming::BindingList;
    rest->length(total - first);
    for (CORBA::ULong i = first; i < total; ++i) rest[i - first] = all[i];
    // The table takes over the copy of the remaining bindings; the iterator's reference names it
    // by the id Add returns.
    bi = m_iteratorRefs.IteratorRef(m_iterators.Add(rest._retn()));
  }
  bl = head._retn();
}

void ContextServant::rename(const CosNaming::Name& old_name, const CosNaming::Name& new_name) {
  BindingNotices notices;
  const ContextId here = Current();
  // The gate checks the old and the new name together, before the graph is touched.
  auto permitted = m_gate.Rename(here, old_name, new_name);
  m_graph.Rename(here, old_name, new_name, notices);
  permitted.unlock();
  Deliver(notices);
}

void ContextServant::add_client(CosNaming::BindingListener_ptr listener) {
  const ContextId here = Current();
  // Registering a listener is checked as a read of the context.
  m_gate.Read("add_client", here);
  m_graph.AddListener(here, listener);
}

void ContextServant::remove_client(CosNaming::BindingListener_ptr listener) {
  m_graph.RemoveListener(Current(), listener);
}

CosNaming::ExtNamingContext::ExtendedBindingList* ContextServant::list_all() {
  const ContextId here = Current();
  m_gate.Read("list_all", here);
  return m_graph.ListAll(here);
}

CosNaming::ExtNamingContext_1_1::DetailedBindingList* ContextServant::list_detailed() {
  const ContextId here = Current();
  m_gate.Read("list_detailed", here);
  return m_graph.ListDetailed(here);
}

// The string conversions touch no context, so they pass no gate and do not check that the context
// exists.
char* ContextServant::to_string(const CosNaming::Name& n) {
  return CORBA::string_dup(NameToString(n).c_str());
}

CosNaming::Name* ContextServant::to_name(const char* sn) {
  // A null string is taken as empty, here as in to_url and resolve_str.
  return new CosNaming::Name(StringToName(sn ? sn : ""));
}

char* ContextServant::to_url(const char* addr, const char* sn) {
  return CORBA::string_dup(NameToUrl(addr ? addr : "", sn ? sn : "").c_str());
}

CORBA::Object_ptr ContextServant::resolve_str(const char* n) {
  const ContextId here = Current();
  // The string is turned into a Name before the gate, so the gate sees the same form as in
  // resolve.
  const CosNaming::Name name = StringToName(n ? n : "");
  m_gate.Read("resolve_str", here, &name);
  return m_graph.Resolve(here, name);
}

CORBA::Boolean ContextServant::_dispatch(omniCallHandle& handle) {
  // Each skeleton falls back to the standard NamingContext operations.
  return CosNaming::_impl_NamingContextExt::_dispatch(handle) ||
         CosNaming::_impl_ExtNamingContext_1_1::_dispatch(handle);
}

// Each naming interface id maps to its skeleton base, so _is_a holds for all four. An unknown id
// gives null, meaning not supported.
void* ContextServant::_ptrToInterface(const char* repoId) {
  if (omni::strMatch(repoId, CosNaming::NamingContextExt::_PD_repoId))
    return static_cast<CosNaming::_impl_NamingContextExt*>(this);
  if (omni::strMatch(repoId, CosNaming::ExtNamingContext_1_1::_PD_repoId))
    return static_cast<CosNaming::_impl_ExtNamingContext_1_1*>(this);
  if (omni::strMatch(repoId, CosNaming::ExtNamingContext::_PD_repoId))
    return static_cast<CosNaming::_impl_ExtNamingContext*>(this);
  if (omni::strMatch(repoId, CosNaming::NamingContext::_PD_repoId))
    return static_cast<CosNaming::_impl_NamingContext*>(this);
  // The base Object id gets a non-null marker instead of a skeleton pointer.
  if (omni::strMatch(repoId, CORBA::Object::_PD_repoId)) return reinterpret_cast<void*>(1);
  return nullptr;
}

const char* ContextServant::_mostDerivedRepoId() {
  // References are made with the rename extension's id, the most derived of the two skeletons.
  return CosNaming::ExtNamingContext_1_1::_PD_repoId;
}

CORBA::Boolean ContextServant::_non_existent() {
  try {
    // A destroyed context, or an object id that names none, counts as not existing.
    return !m_graph.Exists(Current());
  } catch (const CORBA::OBJECT_NOT_EXIST&) {
    return true;
  } catch (const CORBA::Exception&) {
    return false;  // no request context to tell: assume it exists
  }
}
