// Register and Reregister: publish a name in the name server, recording it
// in the names-object tree first so that it can be replayed.
#include "env.h"
#include "missing_contexts.h"
#include "remote.h"
#include "trace.h"

namespace {

SWCharString NodeAuthId() { return SEnv::NodeAuthId(); }

}  // namespace

Status CNSClientManager::Register(const NamePath& context, const NamePath& name,
                                  CORBA::Object_ptr object, bool isNewContext) {
  const unsigned long processId = CSIProcess::GetCurrentProcessID();
  const SWCharString nodeAuthId = NodeAuthId();
  CORBA::Object_ptr recorded = isNewContext ? CORBA::Object::_nil() : object;
  return Publish("CNSClientManager::Register()", context, name, recorded, isNewContext,
                 [&](CosNaming::NamingContext_ptr root, CosNaming::Name& cosName,
                     const char*& step) REQUIRES(m_mutex) {
                   if (isNewContext) {
                     step = "bind new context";
                     WithMissingContexts(root, cosName, [&] {
                       CosNaming::NamingContext_var created = root->bind_new_context(cosName);
                     });
                   } else {
                     step = "bind object";
                     AppendObjectSuffix(cosName, processId, nodeAuthId);
                     WithMissingContexts(root, cosName, [&] { root->bind(cosName, object); });
                   }
                 });
}

Status CNSClientManager::Reregister(const NamePath& context, const NamePath& name,
                                    CORBA::Object_ptr object, bool isContext) {
  const unsigned long processId = CSIProcess::GetCurrentProcessID();
  const SWCharString nodeAuthId = NodeAuthId();
  // The caller's context reference: its narrow may ask its own server,
  // whose failures say nothing about the name server.
  CosNaming::NamingContext_var asContext;
  if (isContext) {
    try {
      asContext = CosNaming::NamingContext::_narrow(object);
    } catch (const CORBA::Exception& ex) {
      return StatusOf(ex);
    }
  }
  return Publish("CNSClientManager::Reregister()", context, name, object, isContext,
                 [&](CosNaming::NamingContext_ptr root, CosNaming::Name& cosName,
                     const char*& step) REQUIRES(m_mutex) {
                   if (isContext) {
                     step = "reregister context";
                     WithMissingContexts(root, cosName,
                                         [&] { root->rebind_context(cosName, asContext); });
                   } else {
                     step = "reregister object";
                     AppendObjectSuffix(cosName, processId, nodeAuthId);
                     WithMissingContexts(root, cosName, [&] { root->rebind(cosName, object); });
                   }
                 });
}

// The shared body of Register and Reregister: record the full path in the
// names-object tree (before the name server is asked, so that a failed call
// is replayed later), then let `remote` make the call on the root. Not
// connected: code 45, nothing recorded.
template <typename RemoteStep>
Status CNSClientManager::Publish(const char* function, const NamePath& context,
                                 const NamePath& name, CORBA::Object_ptr treeObject,
                                 bool isContext, RemoteStep&& remote) {
  CosNaming::NamingContext_var root;
  const Status rooted = GetRootContext(root);
  if (!rooted.ok()) return rooted;
  const NamePath fullPath = Joined(context, name);
  const char* step = "convert the name";
  return Guarded(function, step, [&]() REQUIRES(m_mutex) {
    CosNaming::Name cosName;
    ToCosNamingName(fullPath, cosName);
    UpdateNamesObjectTree(fullPath, treeObject, isContext, false);
    Remote(root.in(), Origin::kRoot,
           [&]() REQUIRES(m_mutex) { remote(root.in(), cosName, step); });
    return Status();
  });
}
