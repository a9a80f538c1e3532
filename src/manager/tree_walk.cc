// The walks over the names-object tree, and what the object check, the
// replay and the bulk unregistration do at each entry.
//
// A walk takes a snapshot of the entries (their names) under the handle's
// lock, then takes the lock once per entry, looks the entry up again and
// acts on what the tree says now. Callers of the handle wait for one entry,
// not for the whole walk; entries changed meanwhile are acted on as they
// are then; entries removed meanwhile (or the whole tree, by Term) are
// passed over. No walk keeps a pointer into the tree while it does not hold
// the lock.
#include "call_budget.h"
#include "dotted_path.h"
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

bool CNSClientManager::Refresh(NamesEntry& entry) {
  const NameObjNode* node = m_namesObjTree != nullptr ? m_namesObjTree->Find(entry.name) : nullptr;
  if (node == nullptr || node->state() == NameObjNode::State::kPath) return false;
  entry.state = node->state();
  entry.binding = node->binding();
  entry.object = CORBA::Object::_duplicate(node->object());
  return true;
}

Status CNSClientManager::WalkEntries(EntryVisit visit, bool pendingOnly, bool stopAtFailure,
                                     bool needsServer) {
  WalkScope walk;
  std::vector<NamesEntry> entries;
  if (!LockStep()) return LockTimeout(m_settings.callTimeoutMs);
  if (m_namesObjTree != nullptr) entries = m_namesObjTree->Entries(pendingOnly);
  m_mutex.unlock();
  Status overall;
  for (NamesEntry& entry : entries) {
    NodeOutcome outcome;
    if (!LockStep()) return LockTimeout(m_settings.callTimeoutMs);
    if (StopRequested()) {
      m_mutex.unlock();
      return Status::Stopped();
    }
    // The rest of a walk would only wait for a server that is gone; a walk
    // that records what it could not do goes on.
    if (!m_connected && needsServer) {
      m_mutex.unlock();
      return NotConnected();
    }
    if (!Refresh(entry)) {
      m_mutex.unlock();
      continue;
    }
    outcome = (this->*visit)(entry);
    m_mutex.unlock();
    // A caller's object is asked whether it exists without the handle's
    // lock: a frozen application object holds up this walk only.
    if (!CORBA::is_nil(outcome.probe) && !CheckObjectValidity(outcome.probe)) {
      outcome.failed = true;
      outcome.status = Status(NS_ERR_OBJECT_NOT_EXIST);
    }
    if (!outcome.failed) continue;
    if (stopAtFailure) return outcome.status;
    if (overall.ok()) overall = outcome.status;
  }
  return overall;
}

CNSClientManager::NodeOutcome CNSClientManager::CheckEntry(NamesEntry& entry) {
  NodeOutcome outcome;
  // Pending entries are the replay's; withdrawals wait there too.
  if (entry.state != NameObjNode::State::kRegistered) return outcome;
  CosNaming::Name name = entry.name;
  if (entry.binding == Binding::kObject) m_suffix.AppendTo(name);
  CORBA::Object_var found;
  try {
    CosNaming::NamingContext_ptr root = m_rootContext;
    found = Remote(root, Origin::kRoot, [&] { return root->resolve(name); });
  } catch (const RemoteFailure& failure) {
    outcome.failed = true;
    outcome.status = failure.status;
    return outcome;
  } catch (const CORBA::Exception& ex) {
    outcome.failed = true;
    outcome.status = StatusOf(ex);
    return outcome;
  }
  const bool sameReference = !CORBA::is_nil(found) && (CORBA::is_nil(entry.object) ||
                                                       found->_is_equivalent(entry.object.in()));
  if (!sameReference) {
    // Nothing, a nil, or another object bound where this handle's is.
    outcome.failed = true;
    outcome.status = Status(NS_ERR_NOT_FOUND);
  } else if (entry.binding == Binding::kObject) {
    // The reference found is the library's own copy: its timeout is ours.
    ApplyTimeout(found);
    outcome.probe = found._retn();
  }
  return outcome;
}

CNSClientManager::NodeOutcome CNSClientManager::ReplayEntry(NamesEntry& entry) {
  NodeOutcome outcome;
  const bool withdrawal = entry.state == NameObjNode::State::kPendingWithdrawal;
  outcome.status = withdrawal ? RemoveEntry("CNSClientManager::Unregister()", entry.name)
                              : MakeEntry("CNSClientManager::Reregister()", entry.name,
                                          entry.binding, entry.object.in(), true);
  if (withdrawal && outcome.status.code() == NS_ERR_NOT_FOUND) outcome.status = Status();
  if (outcome.status.refused()) {
    // The server's definite no: the entry is not the handle's, and making
    // it again would only be refused again.
    STRACE(0, NSCLIENT_SRC,
           "CNSClientManager::ReplayEntry(): the name server refused %1 (%d); it is not "
           "replayed again.",
           DisplayName(entry.name), outcome.status.code());
    if (m_namesObjTree != nullptr) m_namesObjTree->Forget(entry.name);
  } else if (withdrawal) {
    RecordWithdrawal(entry.name, outcome.status);
  } else {
    RecordRegistration(entry.name, entry.binding, entry.object.in(), outcome.status);
  }
  outcome.failed = !outcome.status.ok();
  if (outcome.failed && !withdrawal) NoteReplayFailed(entry.name, outcome.status);
  return outcome;
}

CNSClientManager::NodeOutcome CNSClientManager::UnregisterEntry(NamesEntry& entry) {
  NodeOutcome outcome;
  outcome.status = UnregisterName(entry.name);
  // Nothing bound there is what was wanted.
  if (outcome.status.code() == NS_ERR_NOT_FOUND) outcome.status = Status();
  outcome.failed = !outcome.status.ok();
  return outcome;
}

Status CNSClientManager::CheckAllObjects() {
  return WalkEntries(&CNSClientManager::CheckEntry, false, true);
}

Status CNSClientManager::ReregisterAll(bool pendingOnly) {
  return WalkEntries(&CNSClientManager::ReplayEntry, pendingOnly, false);
}

Status CNSClientManager::UnregisterAll() {
  // Without a server every entry becomes a pending withdrawal, made once a
  // server is back.
  return WalkEntries(&CNSClientManager::UnregisterEntry, false, false, false);
}

size_t CNSClientManager::PendingEntries() {
  TimedMutexLock lock(m_mutex);
  return m_namesObjTree != nullptr ? m_namesObjTree->Pending() : 0;
}

SWCharString CNSClientManager::DisplayName(const CosNaming::Name& name) {
  // The dotted path of the name, with the kind of a name other than the
  // last one in brackets and the last one's at the end.
  std::string text;
  for (CORBA::ULong i = 0; i < name.length(); ++i) {
    if (i != 0) text += ".";
    text += DottedPath::Escape(std::string_view(name[i].id.in()));
    const std::string kind = name[i].kind.in();
    if (!kind.empty() && i + 1 < name.length()) text += "(" + kind + ")";
  }
  if (name.length() != 0 && name[name.length() - 1].kind.in()[0] != '\0')
    text += std::string(" (kind ") + name[name.length() - 1].kind.in() + ")";
  return SWCharString::fromUtf8(text);
}
