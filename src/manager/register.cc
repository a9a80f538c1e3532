// Register and Reregister: publish a name in the name server, recording it
// in the names-object tree first so that it can be replayed.
#include "env.h"
#include "manager.h"
#include "missing_contexts.h"
#include "trace.h"

CosNaming::NamingContext_ptr CNSClientManager::GetRootContext() {
  ManagerLock lock(m_mutex);
  if (!m_connected) {
    STRACE(0, NSCLIENT_SRC,
           "CNSClientManager::Register(): failed to retrieve name service handle.");
    SetNotConnectedError();
    return CosNaming::NamingContext::_nil();
  }
  Bound(m_rootContext);
  return CosNaming::NamingContext::_duplicate(m_rootContext);
}

namespace {

SWCharString NodeAuthId() { return SEnv::NodeAuthId(); }

}  // namespace

bool CNSClientManager::Register(const NamePath& context, const NamePath& name,
                                CORBA::Object_ptr object, bool isNewContext) {
  const unsigned long processId = CSIProcess::GetCurrentProcessID();
  const SWCharString nodeAuthId = NodeAuthId();
  CORBA::Object_ptr recorded = isNewContext ? CORBA::Object::_nil() : object;
  return Publish(
      "CNSClientManager::Register()", "Cannot perform register operation on a leaf context.",
      context, name, recorded,
      [&](CosNaming::NamingContext_ptr root, CosNaming::Name& cosName, const char*& step) {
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

bool CNSClientManager::Reregister(const NamePath& context, const NamePath& name,
                                  CORBA::Object_ptr object, bool isContext) {
  const unsigned long processId = CSIProcess::GetCurrentProcessID();
  const SWCharString nodeAuthId = NodeAuthId();
  return Publish(
      "CNSClientManager::Reregister()", "Cannot perform bind operation on a leaf context.", context,
      name, object,
      [&](CosNaming::NamingContext_ptr root, CosNaming::Name& cosName, const char*& step) {
        if (isContext) {
          step = "narrow object";
          CosNaming::NamingContext_var asContext = CosNaming::NamingContext::_narrow(object);
          step = "reregister context";
          WithMissingContexts(root, cosName, [&] { root->rebind_context(cosName, asContext); });
        } else {
          step = "reregister object";
          AppendObjectSuffix(cosName, processId, nodeAuthId);
          WithMissingContexts(root, cosName, [&] { root->rebind(cosName, object); });
        }
      });
}

// The root for a naming operation. The root context was narrowed when it
// was adopted, so this is a duplicate, without another narrow. A root that
// is no naming context is a leaf: report `leafMessage` and raise
// CannotProceed (unless an error is already recorded), which the caller's
// handler records.
CosNaming::NamingContext_ptr CNSClientManager::NarrowRoot(CosNaming::NamingContext_ptr root,
                                                          const char* leafMessage) {
  CosNaming::NamingContext_ptr context = CosNaming::NamingContext::_duplicate(root);
  if (CORBA::is_nil(context)) {
    SOFT_ASSERT(false, NSCLIENT_SRC, "false", leafMessage);
    if (GetLastErrorCode() == NS_OK)
      throw CosNaming::NamingContext::CannotProceed(CosNaming::NamingContext::_nil(),
                                                    CosNaming::Name());
  }
  return context;
}

// The shared body of Register and Reregister: under the lock, narrow the
// root, record the full path in the names-object tree (before the name
// server is asked, so that a failed call is replayed later), then let
// `remote` make the call. Not connected: false, the record left alone.
template <typename RemoteStep>
bool CNSClientManager::Publish(const char* function, const char* leafMessage,
                               const NamePath& context, const NamePath& name,
                               CORBA::Object_ptr treeObject, RemoteStep&& remote) {
  ManagerLock lock(m_mutex);
  CosNaming::NamingContext_var root = GetRootContext();
  if (CORBA::is_nil(root)) return false;
  const NamePath fullPath = Joined(context, name);
  ClearError();
  const char* step = "narrow naming context";
  Recorded(function, step, [&] {
    CosNaming::NamingContext_var nc = NarrowRoot(root, leafMessage);
    if (CORBA::is_nil(nc)) return;
    CosNaming::Name cosName;
    ToCosNamingName(fullPath, cosName);
    UpdateNamesObjectTree(NamePath(), fullPath, treeObject, true, false);
    remote(nc.in(), cosName, step);
  });
  return GetLastErrorCode() == NS_OK;
}
