// Unregister, Rename and Resolve.
#include "missing_contexts.h"
#include "remote.h"
#include "trace.h"

Status CNSClientManager::Unregister(const NamePath& context, const NamePath& name) {
  CosNaming::Name cosName;
  ToCosNamingName(context, name, cosName);
  return UnregisterName(cosName);
}

Status CNSClientManager::UnregisterName(const CosNaming::Name& cosName) {
  // The tree is read before RemoveEntry and RecordWithdrawal run, so wasRegistered reflects the
  // entry's state before this withdrawal is recorded. Without a tree, nothing counts as
  // registered.
  const NameObjNode* node = m_namesObjTree != nullptr ? m_namesObjTree->Find(cosName) : nullptr;
  const bool wasRegistered = node != nullptr && node->state() == NameObjNode::State::kRegistered;
  const Status status = RemoveEntry("CNSClientManager::Unregister()", cosName);
  RecordWithdrawal(cosName, status);
  // One of this handle's registrations is missing: the server lost it.
  if (wasRegistered && status.code() == NS_ERR_NOT_FOUND) WakeThread();
  return status;
}

namespace {

// True when each component of prefix matches the name's component at the same position, in both id
// and kind. An empty prefix matches any name. Testing both directions means equality: a/b against
// a/b passes both ways, while a against a/b passes only one way.
bool IsPrefix(const CosNaming::Name& prefix, const CosNaming::Name& name) {
  if (prefix.length() > name.length()) return false;
  for (CORBA::ULong i = 0; i < prefix.length(); ++i) {
    if (strcmp(prefix[i].id.in(), name[i].id.in()) != 0 ||
        strcmp(prefix[i].kind.in(), name[i].kind.in()) != 0)
      return false;
  }
  return true;
}

}  // namespace

Status CNSClientManager::Rename(const NamePath& context, const NamePath& oldName,
                                const NamePath& newName) {
  static const char* const kFunction = "CNSClientManager::Rename()";
  CosNaming::Name oldCosName, newCosName;
  // Both names become full paths from the root, because rename is invoked on the root context
  // rather than on the context itself.
  ToCosNamingName(Joined(context, oldName), oldCosName);
  ToCosNamingName(Joined(context, newName), newCosName);
  CosNaming::NamingContext_var root;
  Status status = GetRootContext(root);
  if (status.ok()) {
    const char* step = "narrow naming context";
    status = Guarded(kFunction, step, [&]() REQUIRES(m_mutex) {
      CosNaming::ExtNamingContext_1_1_var ext = Remote(
          root.in(), Origin::kRoot, [&] { return CosNaming::ExtNamingContext_1_1::_narrow(root); });
      if (CORBA::is_nil(ext)) {
        STRACE(1, NSCLIENT_SRC,
               "CNSClientManager::Rename(): the name server has no rename extension.");
        return Status::Refused(NS_ERR_CANNOT_PROCEED);
      }
      // Guarded receives step by reference, so a generic failure after this point reports the
      // rename stage.
      step = "rename";
      Remote(ext.in(), Origin::kRoot, [&]() REQUIRES(m_mutex) {
        try {
          ext->rename(oldCosName, newCosName);
        } catch (const CosNaming::NamingContext::NotFound& notFound) {
          // Contexts are created along the new name only when the old one
          // exists: a NotFound about the old name must leave nothing behind.
          if (notFound.why != CosNaming::NamingContext::missing_node ||
              notFound.rest_of_name.length() < 2 ||
              notFound.rest_of_name.length() > newCosName.length())
            throw;
          // Only a missing_node NotFound is handled here, with between two and newCosName.length()
          // components left unresolved. Resolving the old name first makes sure it exists. If it
          // does not, the original NotFound is rethrown and no contexts are created.
          try {
            CORBA::Object_var old = root->resolve(oldCosName);
          } catch (const CosNaming::NamingContext::NotFound&) {
            throw notFound;
          }
          CreateMissingContexts(ext.in(), newCosName, notFound.rest_of_name);
          // The rename is retried once after the missing contexts are created. A second failure
          // propagates to Guarded unchanged.
          ext->rename(oldCosName, newCosName);
        }
      });
      return Status();
    });
  }
  // The handle's entries move with the name when the server moved it, and
  // as pending ones when it is not known whether it did. Moving a name to
  // itself changes nothing.
  if (Recording() && !status.refused() &&
      !(IsPrefix(oldCosName, newCosName) && IsPrefix(newCosName, oldCosName)))
    m_namesObjTree->Move(oldCosName, newCosName, status.ok());
  return status;
}

Status CNSClientManager::Resolve(const NamePath& key, CORBA::Object_var& result) {
  static const char* const kFunction = "CNSClientManager::Resolve()";
  CosNaming::NamingContext_var root;
  const Status rooted = GetRootContext(root);
  if (!rooted.ok()) return rooted;
  const char* step = "resolve";
  return Guarded(kFunction, step, [&]() REQUIRES(m_mutex) {
    // An empty key stands for the root itself. It is duplicated so that result holds its own
    // reference.
    if (key.isEmpty()) {
      result = CosNaming::NamingContext::_duplicate(root);
      return Status();
    }
    CosNaming::Name cosName;
    ToCosNamingName(key, cosName);
    // Remote sets the timeout and judges a system failure. A NotFound or other naming exception
    // escapes to Guarded, which turns it into the Status.
    result = Remote(root.in(), Origin::kRoot, [&] { return root->resolve(cosName); });
    return Status();
  });
}
