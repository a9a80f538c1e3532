// Unregister, Rename, Resolve and List_Next_N_Children.
#include "manager.h"
#include "missing_contexts.h"
#include "trace.h"

bool CNSClientManager::Unregister(const NamePath& context, const NamePath& name) {
  static const char* const kFunction = "CNSClientManager::Unregister()";
  ManagerLock lock(m_mutex);
  CosNaming::NamingContext_var root = GetRootContext();
  if (CORBA::is_nil(root)) return false;
  const NamePath fullPath = Joined(context, name);
  ClearError();
  NameObjNode* pending = nullptr;  // nodes live until Term
  const char* step = "narrow naming context";
  Recorded(kFunction, step, [&] {
    CosNaming::NamingContext_var nc =
        NarrowRoot(root, "Cannot perform operation on a leaf context.");
    if (CORBA::is_nil(nc)) return;
    CosNaming::Name cosName;
    ToCosNamingName(fullPath, cosName);
    UpdateNamesObjectTree(NamePath(), fullPath, CORBA::Object::_nil(), true, true);
    if (m_namesObjTree != nullptr) pending = NameObjNode::FindPath(m_namesObjTree, fullPath);
    if (pending != nullptr) pending->m_unbindPending = true;
    step = "unbind";
    nc->unbind(cosName);
  });
  // Unbound now, or not bound at all: nothing is left to send.
  const uint32_t code = GetLastErrorCode();
  if (pending != nullptr && (code == NS_OK || code == NS_ERR_NOT_FOUND))
    pending->m_unbindPending = false;
  return code == NS_OK;
}

bool CNSClientManager::Rename(const NamePath& context, const NamePath& oldName,
                              const NamePath& newName) {
  static const char* const kFunction = "CNSClientManager::Rename()";
  ManagerLock lock(m_mutex);
  CosNaming::NamingContext_var root = GetRootContext();
  if (CORBA::is_nil(root)) return false;
  const NamePath oldPath = Joined(context, oldName);
  const NamePath newPath = Joined(context, newName);
  ClearError();
  const char* step = "narrow naming context";
  Recorded(kFunction, step, [&] {
    Bound(root);
    CosNaming::ExtNamingContext_1_1_var ext = CosNaming::ExtNamingContext_1_1::_narrow(root);
    Bound(ext);
    if (CORBA::is_nil(ext)) {
      SOFT_ASSERT(false, NSCLIENT_SRC, "false",
                  "Cannot perform rename operation on a leaf context.");
      if (GetLastErrorCode() == NS_OK)
        throw CosNaming::NamingContext::CannotProceed(CosNaming::NamingContext::_nil(),
                                                      CosNaming::Name());
      return;
    }
    CosNaming::Name oldCosName, newCosName;
    ToCosNamingName(oldPath, oldCosName);
    ToCosNamingName(newPath, newCosName);
    if (m_namesObjTree != nullptr) {
      if (NameObjNode* node = NameObjNode::FindPath(m_namesObjTree, oldPath)) {
        CORBA::Object_var stored = CORBA::Object::_duplicate(node->m_object);
        UpdateNamesObjectTree(NamePath(), oldPath, CORBA::Object::_nil(), true, true);
        UpdateNamesObjectTree(NamePath(), newPath, stored, true, false);
      }
    }
    step = "rename";
    // Only the new name can miss contexts on its way.
    WithMissingContexts(ext.in(), newCosName, [&] { ext->rename(oldCosName, newCosName); });
  });
  return GetLastErrorCode() == NS_OK;
}

namespace {

// Resolves `key` below `start`; nil when `start` is no naming context.
CORBA::Object_ptr ResolveBelow(CNSClientManager& m, CORBA::Object_ptr start, const NamePath& key,
                               const char*& step) {
  step = "narrow";
  CosNaming::NamingContext_var nc = m.NarrowContext(start);
  if (CORBA::is_nil(nc)) return CORBA::Object::_nil();
  CosNaming::Name cosName;
  ToCosNamingName(key, cosName);
  step = "resolve";
  return nc->resolve(cosName);
}

}  // namespace

CORBA::Object_ptr CNSClientManager::Resolve(const NamePath& key) {
  ManagerLock lock(m_mutex);
  CosNaming::NamingContext_var root = GetRootContext();
  if (CORBA::is_nil(root)) return CORBA::Object::_nil();  // code 45 recorded
  return Resolve(root._retn(), key);
}

CORBA::Object_ptr CNSClientManager::Resolve(CORBA::Object_ptr start, const NamePath& key) {
  static const char* const kFunction = "CNSClientManager::Resolve()";
  CORBA::Object_var owned = start;
  ManagerLock lock(m_mutex);
  ClearError();
  CORBA::Object_var result;
  const char* step = "";
  Recorded(kFunction, step, [&] {
    if (key.isEmpty()) {
      result = CORBA::Object::_duplicate(start);
      return;
    }
    result = ResolveBelow(*this, start, key, step);
  });
  return result._retn();
}

bool CNSClientManager::List_Next_N_Children(CORBA::Object_ptr context, CORBA::ULong count,
                                            CosNaming::BindingList_out list,
                                            CosNaming::BindingIterator_var& iterator) {
  static const char* const kFunction = "CNSClientManager::List_Next_N_Children()";
  CORBA::Object_var owned = context;
  ManagerLock lock(m_mutex);
  ClearError();
  CosNaming::BindingList_var batch = new CosNaming::BindingList;
  const char* step = "narrow naming context";
  Recorded(kFunction, step, [&] {
    if (CORBA::is_nil(context))
      throw CosNaming::NamingContext::CannotProceed(CosNaming::NamingContext::_nil(),
                                                    CosNaming::Name());
    CosNaming::NamingContext_var nc = NarrowContext(context);
    if (!CORBA::is_nil(iterator)) {
      step = "get next n bindings";
      Bound(iterator);
      iterator->next_n(count, batch.out());
    } else if (!CORBA::is_nil(nc)) {
      step = "list bindings";
      nc->list(count, batch.out(), iterator.out());
      Bound(iterator);
    }
  });
  if (batch.operator->() == nullptr) batch = new CosNaming::BindingList;
  list = batch._retn();
  return GetLastErrorCode() == NS_OK;
}
