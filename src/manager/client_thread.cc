// The background thread of a handle and the checks and replays it runs:
// connection check, object check, bulk re-registration and unregistration.
#include "client_thread.h"

#include <chrono>
#include <mutex>
#include <vector>

#include "call_budget.h"
#include "env.h"
#include "trace.h"

namespace {

// Stopwatch on the monotonic high-resolution clock.
class STimer {
 public:
  void start() { m_start = std::chrono::steady_clock::now(); }
  double elapsed() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start)
        .count();
  }

 private:
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace

CNSClientManager::CNSClientThread::CNSClientThread(CNSClientManager* manager, int intervalMs)
    : TerminatingThread("CNSClientThread"), m_manager(manager), m_interval(intervalMs) {
  if (m_manager != nullptr) m_manager->addRef();
}

CNSClientManager::CNSClientThread::~CNSClientThread() { ReleaseManager(); }

void CNSClientManager::CNSClientThread::ReleaseManager() {
  if (m_manager != nullptr) {
    CNSClientManager* manager = m_manager;
    m_manager = nullptr;
    manager->release();
  }
}

void CNSClientManager::CNSClientThread::run() {
  STRACE(1, NSCLIENT_SRC, "start ns client thread");
  STimer timer;
  timer.start();
  bool connectionOk = true;
  while (!isStopped() && m_manager != nullptr) {
    const double elapsed = timer.elapsed();
    if (sleep_with_stop_alarm(m_interval)) break;
    if (isStopped()) continue;
    bool verifyDue = static_cast<long long>(elapsed) >
                     static_cast<long long>(m_manager->m_settings.verifyIntervalMs);
    try {
      if (!connectionOk || !m_manager->CheckConnection()) {
        STRACE(0, NSCLIENT_SRC, "Name server communication failed.  Reconnect...");
        connectionOk = false;
        if (isStopped()) continue;
        if (!m_manager->DoConnection(nullptr)) {
          STRACE(0, NSCLIENT_SRC, "Failed to connect to name server: %s (%d)",
                 m_manager->GetLastErrorText(), m_manager->GetLastErrorCode());
          continue;
        }
        connectionOk = true;
        timer.start();
        verifyDue = false;
      }
      if (isStopped()) continue;
      if (!m_manager->CheckAllObjects()) {
        if (isStopped()) continue;
        STRACE(0, NSCLIENT_SRC, "Failed to resolve object.  Reregister all...");
        const bool replayed = m_manager->ReregisterAll();
        STRACE(0, NSCLIENT_SRC, replayed ? "succeed." : "fail.");
      }
      if (verifyDue && m_manager->VerifyConnection(m_manager->GetLastConnection())) timer.start();
    } catch (...) {
      STRACE(0, NSCLIENT_SRC, "Failed to connect to name server : %s (%d)",
             m_manager->GetLastErrorText(), m_manager->GetLastErrorCode());
    }
  }
  ReleaseManager();
  STRACE(1, NSCLIENT_SRC, "exit ns client thread");
}

bool CNSClientManager::VerifyNameService() {
  ManagerLock lock(m_mutex);
  ClearError();
  return CheckValidity(m_rootContext);
}

bool CNSClientManager::CheckAllObjects() {
  CosNaming::NamingContext_ptr root;
  {
    ManagerLock lock(m_mutex);
    root = GetRootContext();
    if (m_namesObjTree == nullptr) {
      CORBA::release(root);
      return true;
    }
  }
  WalkScope walk;
  return CheckObjects(root, m_namesObjTree, NamePath());
}

namespace {

// Searches `path` below `start` into a fresh list; the caller frees it.
ResultList* SearchPath(CNSClientManager& m, CORBA::Object_ptr start, const NamePath& path) {
  ResultList* list = nullptr;
  if (!m.Search(CORBA::Object::_duplicate(start), path, list)) {
    STRACE(1, NSCLIENT_SRC, "CNSClientManager::CheckObjects() : search fails(%d) - %s",
           m.GetLastErrorCode(), m.GetLastErrorText());
  }
  return list;
}

// The children of `node` as they are now: a walk goes on over this copy
// while callers may add children between its steps.
std::vector<NameObjNode*> ChildrenOf(CNSClientManager& m, NameObjNode* node) {
  ManagerLock lock(m.m_mutex);
  return node->m_children;
}

}  // namespace

// Each child is checked under the manager's lock, but the lock is given up
// between two children, so callers of the handle wait for one check at a
// time, not for the whole walk. Nodes are never freed before Term, which
// stops this thread first.
bool CNSClientManager::CheckObjects(CORBA::Object_ptr start, NameObjNode* node,
                                    const NamePath& parentPath) {
  CORBA::Object_var owned = start;
  if (CORBA::is_nil(start)) return false;
  for (NameObjNode* child : ChildrenOf(*this, node)) {
    if (child == nullptr) continue;
    std::unique_lock<JTCRecursiveMutex> lock(m_mutex);
    if (ShouldStopWalk()) return false;
    const NamePath path = Joined(parentPath, child->m_name);
    if (child->m_unregistered) {
      std::unique_ptr<ResultList> list(SearchPath(*this, start, path));
      if (list && !list->empty()) return false;
    } else if (!child->m_children.empty()) {
      // The subtree's children take the lock one at a time themselves.
      lock.unlock();
      if (!CheckObjects(CORBA::Object::_duplicate(start), child, path)) return false;
    } else {
      CosNaming::NamingContext_var root = NarrowContext(start);
      if (CORBA::is_nil(root) || !CheckLeaf(root, child, path)) return false;
    }
  }
  return true;
}

bool CNSClientManager::CheckLeaf(CosNaming::NamingContext_ptr root, NameObjNode* node,
                                 const NamePath& path) {
  ManagerLock lock(m_mutex);
  if (CORBA::is_nil(node->m_object)) {
    // A context registered by name: found when the path resolves.
    std::unique_ptr<ResultList> list(SearchPath(*this, root, path));
    return list && !list->empty() && CheckValidity(list->front().object);
  }
  // An object: its binding is the path plus the process-id and node-id
  // names, as a replay makes it.
  CosNaming::Name name;
  ToCosNamingName(path, name);
  CosNaming::Name bound = name;
  AppendObjectSuffix(bound, CSIProcess::GetCurrentProcessID(), SEnv::NodeAuthId());
  CORBA::Object_var found;
  try {
    Bound(root);
    try {
      found = root->resolve(bound);
    } catch (const CosNaming::NamingContext::NotFound&) {
      // A naming context reregistered as such is bound under its path.
      Bound(root);
      found = root->resolve(name);
      if (CORBA::is_nil(found) || !found->_is_equivalent(node->m_object)) return false;
    }
  } catch (const CosNaming::NamingContext::NotFound&) {
    return false;
  } catch (const CORBA::Exception& ex) {
    SetCORBAError(ex);
    return false;
  }
  // The reference found is the library's own copy: its timeout is ours.
  Bound(found);
  return CheckObjectValidity(found);
}

bool CNSClientManager::ReregisterAll() {
  WalkScope walk;
  return m_namesObjTree == nullptr || ReregisterSubtree(m_namesObjTree, NamePath());
}

// Like CheckObjects, the walk holds the manager's lock for one child at a
// time and goes over a copy of each child list: a replay records names in
// the tree while it walks it.
bool CNSClientManager::ReregisterSubtree(NameObjNode* node, const NamePath& parentPath) {
  bool ok = true;
  for (NameObjNode* child : ChildrenOf(*this, node)) {
    if (child == nullptr) continue;
    ManagerLock lock(m_mutex);
    if (ShouldStopWalk()) return false;
    const NamePath path = Joined(parentPath, child->m_name);
    if (child->m_unregistered && child->m_replay) {
      ok = Unregister(NamePath(), path) && ok;
    } else if (child->m_children.empty() && child->m_replay) {
      ok = Reregister(NamePath(), path, child->m_object, false) && ok;
    } else {
      ok = ReregisterSubtree(child, path) && ok;
    }
  }
  return ok;
}

bool CNSClientManager::UnregisterAll() {
  WalkScope walk;
  return m_namesObjTree == nullptr || UnregisterSubtree(m_namesObjTree, NamePath());
}

bool CNSClientManager::UnregisterSubtree(NameObjNode* node, const NamePath& parentPath) {
  bool ok = true;
  for (NameObjNode* child : ChildrenOf(*this, node)) {
    ManagerLock lock(m_mutex);
    // A name unregistered before is skipped, unless its unbind never got
    // through.
    if (child == nullptr || (child->m_unregistered && !child->m_unbindPending)) continue;
    if (ShouldStopWalk()) return false;
    const NamePath path = Joined(parentPath, child->m_name);
    if (child->m_children.empty())
      ok = Unregister(NamePath(), path) && ok;
    else
      ok = UnregisterSubtree(child, path) && ok;
  }
  return ok;
}
