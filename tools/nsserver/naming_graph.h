// The in-memory naming graph of nsserver: numbered contexts, each a map
// from (id, kind) to a binding, with the CosNaming rules for walking a
// name and the change notices for registered listeners. One mutex guards
// the whole graph, so concurrent clients see every operation as atomic.
#ifndef NSSERVER_NAMING_GRAPH_H
#define NSSERVER_NAMING_GRAPH_H

#include <omniORB4/CORBA.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nsext.hh"

using ContextId = uint64_t;
// The root context exists from the start and cannot be destroyed.
constexpr ContextId kRootContext = 0;

// Maps between context ids and object references; implemented by the
// object adapters, which know how references to our own contexts look.
class ContextRefs {
 public:
  virtual ~ContextRefs() = default;
  // A reference to context `id` (new reference, never nil).
  virtual CORBA::Object_ptr RefFor(ContextId id) = 0;
  // The id when `ref` designates a context of this server. Makes no call.
  virtual std::optional<ContextId> LocalId(CORBA::Object_ptr ref) = 0;
};

// One change to report to the listeners of a context after the graph's
// lock is released.
struct BindingNotice {
  enum Kind { kAdded, kRemoved, kChanged };
  Kind kind;
  bool isContext;
  ContextId context;
  CosNaming::NameComponent component;
  std::vector<CosNaming::BindingListener_var> listeners;
};
using BindingNotices = std::vector<BindingNotice>;

class NamingGraph {
 public:
  explicit NamingGraph(ContextRefs& refs);

  bool Exists(ContextId id) const;

  // bind / rebind of an object. Missing intermediate contexts are created.
  void BindObject(ContextId start, const CosNaming::Name& name, CORBA::Object_ptr obj, bool rebind,
                  BindingNotices& notices);
  // bind_context / rebind_context. Missing intermediate contexts are created.
  void BindContext(ContextId start, const CosNaming::Name& name, CORBA::Object_ptr context,
                   bool rebind, BindingNotices& notices);
  // bind_new_context: the id of the new context.
  ContextId BindNewContext(ContextId start, const CosNaming::Name& name, BindingNotices& notices);
  // new_context: an unbound context.
  ContextId NewContext();
  CORBA::Object_ptr Resolve(ContextId start, const CosNaming::Name& name);
  void Unbind(ContextId start, const CosNaming::Name& name, BindingNotices& notices);
  // Moves a binding; missing intermediate contexts of the new name are
  // created, a missing old name is NotFound.
  void Rename(ContextId start, const CosNaming::Name& oldName, const CosNaming::Name& newName,
              BindingNotices& notices);
  // Removes an empty context (NotEmpty otherwise).
  void Destroy(ContextId id);

  // Every binding of a context, ordered by id then kind.
  CosNaming::BindingList* List(ContextId id);
  CosNaming::ExtNamingContext::ExtendedBindingList* ListAll(ContextId id);
  CosNaming::ExtNamingContext_1_1::DetailedBindingList* ListDetailed(ContextId id);

  // The ids of the names from the root to context `id`, along the binding
  // that made it (bind_new_context, a context created on the way of a
  // bind, or the first bind_context of a context not bound yet; a rename
  // moves it). Nothing for a context bound nowhere.
  std::optional<std::vector<std::string>> PathOf(ContextId id) const;

  void AddListener(ContextId id, CosNaming::BindingListener_ptr listener);
  void RemoveListener(ContextId id, CosNaming::BindingListener_ptr listener);

 private:
  struct Key {
    std::string id;
    std::string kind;
    bool operator<(const Key& o) const { return id != o.id ? id < o.id : kind < o.kind; }
  };
  struct Binding {
    CosNaming::BindingType type = CosNaming::nobject;
    CORBA::Object_var object;        // the object, or a context of another server
    std::optional<ContextId> local;  // set for a context of this server
    CORBA::Long timestamp = 0;
  };
  // Where a context is bound: its parent and the key there.
  struct Home {
    ContextId parent;
    Key key;
  };
  struct Context {
    std::map<Key, Binding> bindings;
    std::vector<CosNaming::BindingListener_var> listeners;
    std::optional<Home> home;
  };
  struct Target {
    Context* parent;
    ContextId parentId;
    Key key;
  };

  Context& ContextOrThrow(ContextId id);
  // The context holding the last component of `name`; `create` makes
  // missing intermediate contexts (reporting them in `notices`).
  Target WalkToParent(ContextId start, const CosNaming::Name& name, bool create,
                      BindingNotices* notices);
  ContextId CreateContext();
  // Keeps the home of a local context up to date when the binding at
  // (parent, key) starts or stops holding it.
  void Homed(const Binding& b, ContextId parent, const Key& key);
  void Unhomed(const Binding& b, ContextId parent, const Key& key);
  CORBA::Object_ptr RefOf(const Binding& b);
  void Notify(ContextId id, BindingNotice::Kind kind, const Binding& b, const Key& key,
              BindingNotices& notices);
  void Store(ContextId start, const CosNaming::Name& name, Binding binding, bool rebind,
             BindingNotices& notices);

  ContextRefs& m_refs;
  mutable std::mutex m_mutex;
  std::map<ContextId, Context> m_contexts;
  ContextId m_nextId = kRootContext + 1;
};

#endif
