// The background thread of a handle and the checks and replays it runs:
// connection check, object check, bulk re-registration and unregistration.
#include "client_thread.h"

#include <chrono>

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

constexpr long long kVerifyPeriodMs = 300000;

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
    bool verifyDue = static_cast<long long>(elapsed) > kVerifyPeriodMs;
    try {
      if (!connectionOk || !m_manager->VerifyNameService()) {
        STRACE(0, NSCLIENT_SRC, "Name server communication failed.  Reconnect...");
        connectionOk = false;
        if (!m_manager->DoConnection(nullptr)) {
          STRACE(0, NSCLIENT_SRC, "Failed to connect to name server: %s (%d)",
                 m_manager->GetLastErrorText(), m_manager->GetLastErrorCode());
          continue;
        }
        connectionOk = true;
        timer.start();
        verifyDue = false;
      }
      if (!m_manager->CheckAllObjects()) {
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
  ManagerLock lock(m_mutex);
  CosNaming::NamingContext_ptr root = GetRootContext();
  if (m_namesObjTree == nullptr) {
    CORBA::release(root);
    return true;
  }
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

}  // namespace

bool CNSClientManager::CheckObjects(CORBA::Object_ptr start, NameObjNode* node,
                                    const NamePath& parentPath) {
  CORBA::Object_var owned = start;
  if (CORBA::is_nil(start)) return false;
  ManagerLock lock(m_mutex);
  for (NameObjNode* child : node->m_children) {
    if (child == nullptr) continue;
    const NamePath path = Joined(parentPath, child->m_name);
    if (child->m_unregistered) {
      std::unique_ptr<ResultList> list(SearchPath(*this, start, path));
      if (list && !list->empty()) return false;
    } else if (!child->m_children.empty()) {
      if (!CheckObjects(CORBA::Object::_duplicate(start), child, path)) return false;
    } else {
      std::unique_ptr<ResultList> list(SearchPath(*this, start, path));
      if (!list || list->empty()) return false;
      if (!CheckValidity(list->front().object)) return false;
    }
  }
  return true;
}

bool CNSClientManager::ReregisterAll() {
  ManagerLock lock(m_mutex);
  return m_namesObjTree == nullptr || ReregisterSubtree(m_namesObjTree, NamePath());
}

bool CNSClientManager::ReregisterSubtree(NameObjNode* node, const NamePath& parentPath) {
  bool ok = true;
  for (NameObjNode* child : node->m_children) {
    if (child == nullptr) continue;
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
  ManagerLock lock(m_mutex);
  return m_namesObjTree == nullptr || UnregisterSubtree(m_namesObjTree, NamePath());
}

bool CNSClientManager::UnregisterSubtree(NameObjNode* node, const NamePath& parentPath) {
  bool ok = true;
  for (NameObjNode* child : node->m_children) {
    if (child == nullptr || child->m_unregistered) continue;
    const NamePath path = Joined(parentPath, child->m_name);
    if (child->m_children.empty())
      ok = Unregister(NamePath(), path) && ok;
    else
      ok = UnregisterSubtree(child, path) && ok;
  }
  return ok;
}
