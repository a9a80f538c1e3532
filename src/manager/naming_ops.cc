// Unregister, Rename and Resolve.
#include <algorithm>

#include "missing_contexts.h"
#include "remote.h"
#include "trace.h"

namespace {

void SetPending(std::vector<NamePath>& pending, const NamePath& path, bool isPending) {
  auto known = std::find_if(pending.begin(), pending.end(),
                            [&](const NamePath& p) { return KeysEqualNoCase(p, path); });
  if (isPending && known == pending.end()) pending.push_back(path);
  if (!isPending && known != pending.end()) pending.erase(known);
}

}  // namespace

Status CNSClientManager::Unregister(const NamePath& context, const NamePath& name) {
  static const char* const kFunction = "CNSClientManager::Unregister()";
  CosNaming::NamingContext_var root;
  const Status rooted = GetRootContext(root);
  if (!rooted.ok()) return rooted;
  const NamePath fullPath = Joined(context, name);
  const char* step = "convert the name";
  bool recorded = false;
  bool wasRegistered = false;
  const Status status = Guarded(kFunction, step, [&]() REQUIRES(m_mutex) {
    CosNaming::Name cosName;
    ToCosNamingName(fullPath, cosName);
    if (m_namesObjTree != nullptr) {
      const NameObjNode* node = NameObjNode::FindPath(m_namesObjTree, fullPath);
      wasRegistered = node != nullptr && !node->m_unregistered;
    }
    UpdateNamesObjectTree(fullPath, CORBA::Object::_nil(), false, true);
    recorded = true;
    step = "unbind";
    Remote(root.in(), Origin::kRoot, [&] { root->unbind(cosName); });
    return Status();
  });
  // Unbound now, or not bound at all: nothing is left to send. Otherwise
  // NS_UnregisterAll sends it again.
  if (recorded) {
    const bool done = status.ok() || status.code() == NS_ERR_NOT_FOUND;
    SetPending(m_pendingUnbinds, fullPath, !done);
  }
  // One of this handle's registrations is missing: the server lost it.
  if (wasRegistered && status.code() == NS_ERR_NOT_FOUND) WakeThread();
  return status;
}

Status CNSClientManager::Rename(const NamePath& context, const NamePath& oldName,
                                const NamePath& newName) {
  static const char* const kFunction = "CNSClientManager::Rename()";
  CosNaming::NamingContext_var root;
  const Status rooted = GetRootContext(root);
  if (!rooted.ok()) return rooted;
  const NamePath oldPath = Joined(context, oldName);
  const NamePath newPath = Joined(context, newName);
  const char* step = "narrow naming context";
  return Guarded(kFunction, step, [&]() REQUIRES(m_mutex) {
    CosNaming::ExtNamingContext_1_1_var ext = Remote(
        root.in(), Origin::kRoot, [&] { return CosNaming::ExtNamingContext_1_1::_narrow(root); });
    if (CORBA::is_nil(ext)) {
      STRACE(1, NSCLIENT_SRC,
             "CNSClientManager::Rename(): the name server has no rename extension.");
      return Status(NS_ERR_CANNOT_PROCEED);
    }
    CosNaming::Name oldCosName, newCosName;
    ToCosNamingName(oldPath, oldCosName);
    ToCosNamingName(newPath, newCosName);
    if (m_namesObjTree != nullptr) {
      if (NameObjNode* node = NameObjNode::FindPath(m_namesObjTree, oldPath)) {
        CORBA::Object_var stored = CORBA::Object::_duplicate(node->m_object);
        const bool isContext = node->m_isContext;
        UpdateNamesObjectTree(oldPath, CORBA::Object::_nil(), false, true);
        UpdateNamesObjectTree(newPath, stored, isContext, false);
      }
    }
    step = "rename";
    // Only the new name can miss contexts on its way.
    Remote(ext.in(), Origin::kRoot, [&]() REQUIRES(m_mutex) {
      WithMissingContexts(ext.in(), newCosName, [&] { ext->rename(oldCosName, newCosName); });
    });
    return Status();
  });
}

Status CNSClientManager::Resolve(const NamePath& key, CORBA::Object_var& result) {
  static const char* const kFunction = "CNSClientManager::Resolve()";
  CosNaming::NamingContext_var root;
  const Status rooted = GetRootContext(root);
  if (!rooted.ok()) return rooted;
  const char* step = "resolve";
  return Guarded(kFunction, step, [&]() REQUIRES(m_mutex) {
    if (key.isEmpty()) {
      result = CosNaming::NamingContext::_duplicate(root);
      return Status();
    }
    CosNaming::Name cosName;
    ToCosNamingName(key, cosName);
    result = Remote(root.in(), Origin::kRoot, [&] { return root->resolve(cosName); });
    return Status();
  });
}
