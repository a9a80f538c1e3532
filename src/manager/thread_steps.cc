// The steps of the background thread that each take the handle's lock
// once: the probe, the connection check with its reconnect, and the
// verification of the server reached.
#include <vector>

#include "call_budget.h"
#include "client_thread.h"
#include "env.h"
#include "remote.h"
#include "trace.h"

namespace {

// Chooses a registered leaf below `node` by the digits of `rotation` in the
// mixed radix of the child counts on the way, so that successive values
// visit every child of every node in turn. Null when the choice ends at a
// name that is not registered.
NameObjNode* ChooseLeaf(NameObjNode* node, uint64_t rotation, NamePath& path) {
  while (node != nullptr && !node->m_children.empty()) {
    const size_t count = node->m_children.size();
    NameObjNode* child = node->m_children[rotation % count];
    rotation /= count;
    AppendPath(path, child->m_name);
    node = child;
  }
  if (node == nullptr || node->m_unregistered || !node->m_replay) return nullptr;
  return node;
}

}  // namespace

CNSClientManager::ProbeResult CNSClientManager::Probe(uint64_t rotation) {
  TimedMutexLock lock(m_mutex);
  if (m_namesObjTree == nullptr || m_namesObjTree->m_children.empty())
    return ProbeResult::kNothingToProbe;
  if (!m_connected) return ProbeResult::kLost;
  // A few tries find a registered name among unregistered ones.
  NameObjNode* leaf = nullptr;
  NamePath path;
  for (int attempt = 0; attempt < 4 && leaf == nullptr; ++attempt) {
    path = NamePath();
    leaf = ChooseLeaf(m_namesObjTree, rotation + static_cast<uint64_t>(attempt), path);
  }
  if (leaf == nullptr) return ProbeResult::kNothingToProbe;
  CosNaming::Name name;
  ToCosNamingName(path, name);
  if (!leaf->m_isContext)
    AppendObjectSuffix(name, CSIProcess::GetCurrentProcessID(), SEnv::NodeAuthId());
  CallBudget budget(m_settings.callTimeoutMs);
  try {
    CosNaming::NamingContext_ptr root = m_rootContext;
    CORBA::Object_var found = Remote(root, Origin::kRoot, [&] { return root->resolve(name); });
    return ProbeResult::kFound;
  } catch (const CosNaming::NamingContext::NotFound&) {
    return ProbeResult::kMissing;
  } catch (const RemoteFailure&) {
    return m_connected ? ProbeResult::kFound : ProbeResult::kLost;
  } catch (...) {
    return ProbeResult::kFound;  // nothing that a replay would mend
  }
}

bool CNSClientManager::ConnectionStep(bool& reconnected) {
  TimedMutexLock lock(m_mutex);
  reconnected = false;
  CallBudget budget(m_settings.callTimeoutMs);
  if (CheckConnection()) return true;
  STRACE(0, NSCLIENT_SRC,
         "CNSClientManager::ConnectionStep(): name server communication failed. Reconnect...");
  const Status connected = DoConnection(nullptr);
  if (!connected.ok()) {
    STRACE(0, NSCLIENT_SRC, "CNSClientManager::ConnectionStep(): failed to connect: %s (%d)",
           connected.text().isEmpty() ? GetErrorMessage(connected.code()) : connected.text(),
           connected.code());
    return false;
  }
  reconnected = true;
  return true;
}

void CNSClientManager::VerifyStep() {
  TimedMutexLock lock(m_mutex);
  CallBudget budget(m_settings.callTimeoutMs);
  if (m_connected) VerifyConnection(GetLastConnection());
}

bool CNSClientManager::Connected() {
  TimedMutexLock lock(m_mutex);
  return m_connected;
}

void CNSClientManager::WakeThread() {
  std::lock_guard<std::mutex> lock(m_threadMutex);
  if (m_pThread) m_pThread->awake();
}
