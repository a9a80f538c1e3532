// The object adapters of nsserver: a POA whose default servant serves
// every naming context (object id = context number), one for binding
// iterators, persistent ones for the root context and the factory, and the
// omniINSPOA entries that give the root context and the factory their
// short corbaloc keys (served by forwarders to their full references).
// Context and iterator references are transient: valid while the process
// lives, so that a reference from an earlier run of a restarted server
// fails with OBJECT_NOT_EXIST instead of naming some other context. The
// root and the factory keep their references across restarts.
#ifndef NSSERVER_ADAPTERS_H
#define NSSERVER_ADAPTERS_H

#include <omniORB4/CORBA.h>

#include "context_servant.h"
#include "naming_graph.h"

// Object id of the root context, and its corbaloc key.
constexpr char kRootContextKey[] = "NameService";

class Adapters : public ContextRefs, public IteratorRefs {
 public:
  explicit Adapters(CORBA::ORB_ptr orb);

  PortableServer::Current_ptr Current() { return m_current.in(); }

  // Installs the servants; `root` serves the root context, whose reference
  // RefFor(kRootContext) gives. The corbaloc key "NameService" is served
  // apart (ServeShortKey with a forwarder to that reference).
  void ServeContexts(PortableServer::Servant contexts, PortableServer::Servant root);
  void ServeIterators(PortableServer::Servant iterators);
  // Activates the factory under object id `key`; returns its reference.
  CORBA::Object_ptr ServeFactory(PortableServer::Servant factory, const char* key);
  // Serves `key` of the omniINSPOA (the corbaloc key) with `servant`.
  void ServeShortKey(PortableServer::Servant servant, const char* key);
  // Starts accepting requests.
  void Activate();

  CORBA::Object_ptr RefFor(ContextId id) override;
  std::optional<ContextId> LocalId(CORBA::Object_ptr ref) override;
  CosNaming::BindingIterator_ptr IteratorRef(uint64_t id) override;

 private:
  PortableServer::POA_var m_rootPoa;
  PortableServer::POA_var m_insPoa;
  PortableServer::POA_var m_rootContextPoa;
  PortableServer::POA_var m_contextPoa;
  PortableServer::POA_var m_iteratorPoa;
  PortableServer::POA_var m_factoryPoa;
  PortableServer::Current_var m_current;
  CORBA::Object_var m_rootRef;
};

#endif
