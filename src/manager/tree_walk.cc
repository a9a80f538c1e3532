// The one walk over the names-object tree, and what the object check, the
// replay and the bulk unregistration do at each node.
//
// The walk takes the handle's lock for one node at a time and goes over a
// copy of each child list, so callers of the handle wait for one node, not
// for the whole walk, and names recorded meanwhile are safe. Nodes are
// freed only by Term, which stops the background thread first, and an
// exported walk holds a reference on the handle.
#include "call_budget.h"
#include "env.h"
#include "remote.h"
#include "trace.h"

bool CNSClientManager::LockStep() {
  if (m_settings.callTimeoutMs == 0) {
    m_mutex.lock();
    return true;
  }
  return m_mutex.try_lock_until(CallBudget::Clock::now() +
                                std::chrono::milliseconds(m_settings.callTimeoutMs));
}

Status CNSClientManager::LockTimeout(uint32_t callTimeoutMs) {
  return Status(NS_ERR_SYSTEM_EXCEPTION,
                SWCharString::fromUtf8("another call on this handle did not end within the call "
                                       "timeout (" +
                                       std::to_string(callTimeoutMs) + " ms): ") +
                    GetErrorMessage(NS_ERR_SYSTEM_EXCEPTION));
}

Status CNSClientManager::WalkTree(NodeVisit visit, bool stopAtFailure) {
  WalkScope walk;
  NameObjNode* root = nullptr;
  if (!LockStep()) return LockTimeout(m_settings.callTimeoutMs);
  root = m_namesObjTree;
  m_mutex.unlock();
  if (root == nullptr) return Status();
  return WalkSubtree(root, NamePath(), visit, stopAtFailure);
}

Status CNSClientManager::WalkSubtree(NameObjNode* node, const NamePath& parentPath,
                                     NodeVisit visit, bool stopAtFailure) {
  std::vector<NameObjNode*> children;
  if (!LockStep()) return LockTimeout(m_settings.callTimeoutMs);
  children = node->m_children;
  m_mutex.unlock();
  Status overall;
  for (NameObjNode* child : children) {
    if (child == nullptr) continue;
    NodeOutcome outcome;
    NamePath path;
    if (!LockStep()) return LockTimeout(m_settings.callTimeoutMs);
    if (StopRequested()) {
      m_mutex.unlock();
      return Status::Stopped();
    }
    // The rest of a walk would only wait for a server that is gone.
    if (!m_connected) {
      m_mutex.unlock();
      return NotConnected();
    }
    path = Joined(parentPath, child->m_name);
    outcome = (this->*visit)(child, path);
    m_mutex.unlock();
    // A caller's object is asked whether it exists without the handle's
    // lock: a frozen application object holds up this walk only.
    if (!CORBA::is_nil(outcome.probe) && !CheckObjectValidity(outcome.probe)) {
      outcome.step = Step::kFail;
      outcome.status = Status(NS_ERR_OBJECT_NOT_EXIST);
    }
    if (outcome.step == Step::kDescend) {
      const Status below = WalkSubtree(child, path, visit, stopAtFailure);
      if (below.stopped() || (!below.ok() && stopAtFailure)) return below;
      if (!below.ok() && overall.ok()) overall = below;
    } else if (outcome.step == Step::kFail) {
      if (stopAtFailure) return outcome.status;
      if (overall.ok()) overall = outcome.status;
    }
  }
  return overall;
}

namespace {

CosNaming::Name BindingName(const NamePath& path, bool withObjectSuffix) {
  CosNaming::Name name;
  ToCosNamingName(path, name);
  if (withObjectSuffix)
    AppendObjectSuffix(name, CSIProcess::GetCurrentProcessID(), SEnv::NodeAuthId());
  return name;
}

}  // namespace

CNSClientManager::NodeOutcome CNSClientManager::CheckNode(NameObjNode* node,
                                                          const NamePath& path) {
  NodeOutcome outcome;
  const bool leaf = node->m_children.empty();
  if (!node->m_unregistered && !leaf) {
    outcome.step = Step::kDescend;
    return outcome;
  }
  // What a replay would make: an unregistered name unbound, a context
  // bound under its path, an object under its path plus the process-id and
  // node-id names.
  const bool objectBinding = !node->m_unregistered && !node->m_isContext;
  const CosNaming::Name name = BindingName(path, objectBinding);
  CORBA::Object_var found;
  try {
    CosNaming::NamingContext_ptr root = m_rootContext;
    found = Remote(root, Origin::kRoot, [&] { return root->resolve(name); });
  } catch (const CosNaming::NamingContext::NotFound&) {
    if (node->m_unregistered) return outcome;
    outcome.step = Step::kFail;
    outcome.status = Status(NS_ERR_NOT_FOUND);
    return outcome;
  } catch (const RemoteFailure& failure) {
    outcome.step = Step::kFail;
    outcome.status = failure.status;
    return outcome;
  } catch (const CORBA::Exception& ex) {
    outcome.step = Step::kFail;
    outcome.status = StatusOf(ex);
    return outcome;
  }
  if (node->m_unregistered) {
    outcome.step = Step::kFail;  // still bound: the replay unbinds it
    outcome.status = Status(NS_ERR_ALREADY_BOUND);
  } else if (CORBA::is_nil(found)) {
    outcome.step = Step::kFail;
    outcome.status = Status(NS_ERR_NOT_FOUND);
  } else if (node->m_isContext) {
    // A caller's context must be the one bound there.
    if (!CORBA::is_nil(node->m_object) && !found->_is_equivalent(node->m_object)) {
      outcome.step = Step::kFail;
      outcome.status = Status(NS_ERR_NOT_FOUND);
    }
  } else {
    // The reference found is the library's own copy: its timeout is ours.
    ApplyTimeout(found);
    outcome.probe = found._retn();
  }
  return outcome;
}

CNSClientManager::NodeOutcome CNSClientManager::ReplayNode(NameObjNode* node,
                                                           const NamePath& path) {
  NodeOutcome outcome;
  if (node->m_unregistered && node->m_replay) {
    outcome.status = Unregister(NamePath(), path);
  } else if (node->m_children.empty() && node->m_replay) {
    if (!node->m_isContext) {
      outcome.status = Reregister(NamePath(), path, node->m_object, false);
    } else if (!CORBA::is_nil(node->m_object)) {
      outcome.status = Reregister(NamePath(), path, node->m_object, true);
    } else {
      // A new context of its own: one that is there already will do.
      outcome.status = Register(NamePath(), path, CORBA::Object::_nil(), true);
      if (outcome.status.code() == NS_ERR_ALREADY_BOUND) outcome.status = Status();
    }
  } else {
    outcome.step = Step::kDescend;
    return outcome;
  }
  if (!outcome.status.ok()) outcome.step = Step::kFail;
  return outcome;
}

CNSClientManager::NodeOutcome CNSClientManager::UnregisterNode(NameObjNode* node,
                                                               const NamePath& path) {
  NodeOutcome outcome;
  if (node->m_unregistered) return outcome;
  if (!node->m_children.empty()) {
    outcome.step = Step::kDescend;
    return outcome;
  }
  outcome.status = Unregister(NamePath(), path);
  if (!outcome.status.ok()) outcome.step = Step::kFail;
  return outcome;
}

Status CNSClientManager::CheckAllObjects() { return WalkTree(&CNSClientManager::CheckNode, true); }

Status CNSClientManager::ReregisterAll() { return WalkTree(&CNSClientManager::ReplayNode, false); }

Status CNSClientManager::UnregisterAll() {
  // Unbinds that broke off earlier are sent first, whatever the tree says.
  std::vector<NamePath> pending;
  if (!LockStep()) return LockTimeout(m_settings.callTimeoutMs);
  pending = m_pendingUnbinds;
  m_mutex.unlock();
  Status overall;
  for (const NamePath& path : pending) {
    if (!LockStep()) return LockTimeout(m_settings.callTimeoutMs);
    const Status sent = Unregister(NamePath(), path);
    m_mutex.unlock();
    if (!sent.ok() && overall.ok()) overall = sent;
  }
  const Status walked = WalkTree(&CNSClientManager::UnregisterNode, false);
  return overall.ok() ? walked : overall;
}
