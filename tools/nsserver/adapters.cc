// POA creation and the mapping between context numbers and references.
#include "adapters.h"

#include <string>

#include "object_ids.h"

namespace {

// Every POA gets USER_ID and a persistent or transient lifespan. A default-servant POA also gets
// USE_DEFAULT_SERVANT, NON_RETAIN and MULTIPLE_ID, so one servant answers every object id without
// an active object map.
PortableServer::POA_ptr CreatePoa(PortableServer::POA_ptr parent, const char* name, bool persistent,
                                  bool defaultServant) {
  CORBA::PolicyList policies;
  policies.length(defaultServant ? 5 : 2);
  policies[0] = parent->create_lifespan_policy(persistent ? PortableServer::PERSISTENT
                                                          : PortableServer::TRANSIENT);
  policies[1] = parent->create_id_assignment_policy(PortableServer::USER_ID);
  if (defaultServant) {
    policies[2] = parent->create_request_processing_policy(PortableServer::USE_DEFAULT_SERVANT);
    policies[3] = parent->create_servant_retention_policy(PortableServer::NON_RETAIN);
    policies[4] = parent->create_id_uniqueness_policy(PortableServer::MULTIPLE_ID);
  }
  PortableServer::POAManager_var manager = parent->the_POAManager();
  // The child shares the parent's POAManager, so activating the RootPOA's manager in Activate also
  // starts this POA.
  PortableServer::POA_ptr poa = parent->create_POA(name, manager, policies);
  // create_POA copies the policies, so the policy objects are destroyed once it returns.
  for (CORBA::ULong i = 0; i < policies.length(); ++i) policies[i]->destroy();
  return poa;
}

}  // namespace

// All four POAs are children of RootPOA. The root context and the factory are persistent with
// explicit activation; contexts and iterators are transient and served by default servants.
Adapters::Adapters(CORBA::ORB_ptr orb) {
  CORBA::Object_var obj = orb->resolve_initial_references("RootPOA");
  m_rootPoa = PortableServer::POA::_narrow(obj);
  obj = orb->resolve_initial_references("omniINSPOA");
  m_insPoa = PortableServer::POA::_narrow(obj);
  obj = orb->resolve_initial_references("POACurrent");
  m_current = PortableServer::Current::_narrow(obj);
  m_rootContextPoa = CreatePoa(m_rootPoa, "root", true, false);
  m_contextPoa = CreatePoa(m_rootPoa, "contexts", false, true);
  m_iteratorPoa = CreatePoa(m_rootPoa, "iterators", false, true);
  m_factoryPoa = CreatePoa(m_rootPoa, "factory", true, false);
}

void Adapters::ServeContexts(PortableServer::Servant contexts, PortableServer::Servant root) {
  m_contextPoa->set_servant(contexts);
  // The root is activated under the fixed id "NameService" in the persistent POA. Its reference is
  // cached for RefFor and the forwarder.
  PortableServer::ObjectId_var oid = PortableServer::string_to_ObjectId(kRootContextKey);
  m_rootContextPoa->activate_object_with_id(oid, root);
  m_rootRef = m_rootContextPoa->id_to_reference(oid);
}

void Adapters::ServeIterators(PortableServer::Servant iterators) {
  m_iteratorPoa->set_servant(iterators);
}

CORBA::Object_ptr Adapters::ServeFactory(PortableServer::Servant factory, const char* key) {
  PortableServer::ObjectId_var oid = PortableServer::string_to_ObjectId(key);
  m_factoryPoa->activate_object_with_id(oid, factory);
  return m_factoryPoa->id_to_reference(oid);
}

// The omniINSPOA has its own manager, which Activate starts separately.
void Adapters::ServeShortKey(PortableServer::Servant servant, const char* key) {
  PortableServer::ObjectId_var oid = PortableServer::string_to_ObjectId(key);
  m_insPoa->activate_object_with_id(oid, servant);
}

// Requests are held until both managers are active. This should be called after the servants are
// installed.
void Adapters::Activate() {
  PortableServer::POAManager_var manager = m_rootPoa->the_POAManager();
  manager->activate();
  manager = m_insPoa->the_POAManager();
  manager->activate();
}

// Non-root contexts get a reference built from their number with no activation; the default
// servant handles the request when it arrives. The root returns a duplicate of its cached
// reference.
CORBA::Object_ptr Adapters::RefFor(ContextId id) {
  if (id == kRootContext) return CORBA::Object::_duplicate(m_rootRef.in());
  PortableServer::ObjectId_var oid = NumericObjectId(id);
  return m_contextPoa->create_reference_with_id(oid, CosNaming::ExtNamingContext_1_1::_PD_repoId);
}

// The contexts POA is tried first. A WrongAdapter there means the reference came from another POA.
// A non-numeric id in that POA gives nullopt without trying the root.
std::optional<ContextId> Adapters::LocalId(CORBA::Object_ptr ref) {
  try {
    PortableServer::ObjectId_var oid = m_contextPoa->reference_to_id(ref);
    uint64_t id = 0;
    if (ParseNumericObjectId(oid.in(), id)) return id;
    return std::nullopt;
  } catch (const PortableServer::POA::WrongAdapter&) {
  }
  // The root by its full reference, or by its corbaloc key.
  for (PortableServer::POA_ptr poa : {m_rootContextPoa.in(), m_insPoa.in()}) {
    try {
      PortableServer::ObjectId_var oid = poa->reference_to_id(ref);
      CORBA::String_var key = PortableServer::ObjectId_to_string(oid);
      if (std::string(key.in()) == kRootContextKey) return kRootContext;
    } catch (const PortableServer::POA::WrongAdapter&) {
    } catch (const CORBA::BAD_PARAM&) {
    }
  }
  return std::nullopt;
}

// The repository id is fixed at creation, so _unchecked_narrow avoids a remote is_a call.
CosNaming::BindingIterator_ptr Adapters::IteratorRef(uint64_t id) {
  PortableServer::ObjectId_var oid = NumericObjectId(id);
  CORBA::Object_var ref =
      m_iteratorPoa->create_reference_with_id(oid, CosNaming::BindingIterator::_PD_repoId);
  return CosNaming::BindingIterator::_unchecked_narrow(ref.in());
}
