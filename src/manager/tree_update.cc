// The remote calls that make or withdraw one entry of the names-object
// tree, shared by the exported operations and the replay, and the
// recording of their outcome in the tree (names_tree.h has the model).
#include "missing_contexts.h"
#include "remote.h"
#include "trace.h"

Status CNSClientManager::MakeEntry(const char* function, CosNaming::Name& name, Binding binding,
                                   CORBA::Object_ptr object, bool replace) {
  CosNaming::NamingContext_var root;
  const Status rooted = GetRootContext(root);
  if (!rooted.ok()) return rooted;
  const char* step = "bind";
  return Guarded(function, step, [&]() REQUIRES(m_mutex) {
    CosNaming::Name& bound = name;
    Remote(root.in(), Origin::kRoot, [&]() REQUIRES(m_mutex) {
      switch (binding) {
        case Binding::kObject: {
          step = replace ? "reregister object" : "bind object";
          SuffixedName suffixed(bound, m_suffix);
          WithMissingContexts(root.in(), bound, [&] {
            if (replace) {
              root->rebind(bound, object);
            } else {
              root->bind(bound, object);
            }
          });
          break;
        }
        case Binding::kNewContext:
          step = "bind new context";
          try {
            WithMissingContexts(root.in(), bound, [&] {
              CosNaming::NamingContext_var created = root->bind_new_context(bound);
            });
          } catch (const CosNaming::NamingContext::AlreadyBound&) {
            // Made again: a context that is there already will do.
            if (!replace) throw;
          }
          break;
        case Binding::kCallerContext: {
          step = "reregister context";
          CosNaming::NamingContext_var context =
              CosNaming::NamingContext::_unchecked_narrow(object);
          WithMissingContexts(root.in(), bound, [&] {
            if (replace) {
              root->rebind_context(bound, context);
            } else {
              root->bind_context(bound, context);
            }
          });
          break;
        }
      }
    });
    return Status();
  });
}

Status CNSClientManager::RemoveEntry(const char* function, const CosNaming::Name& name) {
  CosNaming::NamingContext_var root;
  const Status rooted = GetRootContext(root);
  if (!rooted.ok()) return rooted;
  const char* step = "unbind";
  return Guarded(function, step, [&]() REQUIRES(m_mutex) {
    Remote(root.in(), Origin::kRoot, [&] { root->unbind(name); });
    return Status();
  });
}

void CNSClientManager::RecordRegistration(const CosNaming::Name& name, Binding binding,
                                          CORBA::Object_ptr object, const Status& status) {
  // A refused registration is not the handle's and changes nothing.
  if (!Recording() || status.refused()) return;
  m_namesObjTree->Register(name, binding, object, status.ok());
}

void CNSClientManager::RecordWithdrawal(const CosNaming::Name& name, const Status& status) {
  if (!Recording()) return;
  // Unbound, or nothing bound there: done.
  const bool done = status.ok() || status.code() == NS_ERR_NOT_FOUND;
  if (!done && status.refused()) return;
  m_namesObjTree->Withdraw(name, done);
}

bool CNSClientManager::Recording() const {
  // After Term a handle records nothing, nor does a handle whose key named
  // no server: there is no server to make its names on.
  return m_namesObjTree != nullptr && m_hasTarget;
}
