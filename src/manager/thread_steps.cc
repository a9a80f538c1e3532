// The steps of the background thread that each take the handle's lock
// once: the probe, the connection check with its reconnect, and the
// verification of the server reached.
#include "call_budget.h"
#include "client_thread.h"
#include "remote.h"
#include "trace.h"

CNSClientManager::ProbeResult CNSClientManager::Probe(uint64_t rotation) {
  TimedMutexLock lock(m_mutex);
  if (m_namesObjTree == nullptr ||
      (m_namesObjTree->Registrations() == 0 && m_namesObjTree->Pending() == 0))
    return ProbeResult::kNothingToProbe;
  if (!m_connected) return ProbeResult::kLost;
  // Something still to be made or withdrawn: the replay's work, no call.
  if (m_namesObjTree->Pending() != 0) return ProbeResult::kPending;
  NamesEntry entry;
  if (!m_namesObjTree->ChooseRegistration(rotation, entry)) return ProbeResult::kNothingToProbe;
  if (entry.binding == Binding::kObject) m_suffix.AppendTo(entry.name);
  CallBudget budget(m_settings.callTimeoutMs);
  try {
    CosNaming::NamingContext_ptr root = m_rootContext;
    CORBA::Object_var found =
        Remote(root, Origin::kRoot, [&] { return root->resolve(entry.name); });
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
