// The servant of nsserver's naming contexts. One instance is the default
// servant of the contexts' POA and finds its context from the object id of
// the request; another serves the root. Every context implements both the
// standard NamingContextExt and the rename extension (ExtNamingContext_1_1),
// whose repository id its references keep carrying.
#ifndef NSSERVER_CONTEXT_SERVANT_H
#define NSSERVER_CONTEXT_SERVANT_H

#include <omniORB4/CORBA.h>

#include <optional>

#include "access.h"
#include "iterators.h"
#include "naming_graph.h"
#include "nsext.hh"

// Creates references for iterators (implemented by the adapters).
class IteratorRefs {
 public:
  virtual ~IteratorRefs() = default;
  virtual CosNaming::BindingIterator_ptr IteratorRef(uint64_t id) = 0;
};

class ContextServant : public virtual POA_CosNaming::ExtNamingContext_1_1,
                       public virtual POA_CosNaming::NamingContextExt {
 public:
  // With `fixed` set the servant always serves that context; otherwise the
  // object id of each request names it. Every operation passes `gate`.
  ContextServant(NamingGraph& graph, ContextRefs& refs, IteratorTable& iterators,
                 IteratorRefs& iteratorRefs, PortableServer::Current_ptr current,
                 std::optional<ContextId> fixed, Gate& gate);

  void bind(const CosNaming::Name& n, CORBA::Object_ptr obj) override;
  void rebind(const CosNaming::Name& n, CORBA::Object_ptr obj) override;
  void bind_context(const CosNaming::Name& n, CosNaming::NamingContext_ptr nc) override;
  void rebind_context(const CosNaming::Name& n, CosNaming::NamingContext_ptr nc) override;
  CORBA::Object_ptr resolve(const CosNaming::Name& n) override;
  void unbind(const CosNaming::Name& n) override;
  CosNaming::NamingContext_ptr new_context() override;
  CosNaming::NamingContext_ptr bind_new_context(const CosNaming::Name& n) override;
  void destroy() override;
  void list(CORBA::ULong how_many, CosNaming::BindingList_out bl,
            CosNaming::BindingIterator_out bi) override;

  void rename(const CosNaming::Name& old_name, const CosNaming::Name& new_name) override;
  void add_client(CosNaming::BindingListener_ptr listener) override;
  void remove_client(CosNaming::BindingListener_ptr listener) override;
  CosNaming::ExtNamingContext::ExtendedBindingList* list_all() override;
  CosNaming::ExtNamingContext_1_1::DetailedBindingList* list_detailed() override;

  // NamingContextExt: stringified names, corbaname URLs, resolve_str.
  char* to_string(const CosNaming::Name& n) override;
  CosNaming::Name* to_name(const char* sn) override;
  char* to_url(const char* addr, const char* sn) override;
  CORBA::Object_ptr resolve_str(const char* n) override;

  CORBA::Boolean _non_existent() override;

  // The two skeletons joined: requests of either interface are served,
  // _is_a is true for both, and references carry the rename extension's
  // repository id as before.
  CORBA::Boolean _dispatch(omniCallHandle& handle) override;
  void* _ptrToInterface(const char* repoId) override;
  const char* _mostDerivedRepoId() override;

 private:
  ContextId Current();
  CosNaming::NamingContext_ptr ContextRef(ContextId id);
  // Sends the oneway notices; a listener that cannot be reached is dropped.
  void Deliver(const BindingNotices& notices);

  NamingGraph& m_graph;
  ContextRefs& m_refs;
  IteratorTable& m_iterators;
  IteratorRefs& m_iteratorRefs;
  PortableServer::Current_var m_current;
  std::optional<ContextId> m_fixed;
  Gate& m_gate;
};

#endif
