// The handle's events and connection state: what is posted when a
// connection is made, lost or moved to another member, when registrations
// are found missing, restored, or fail to be made again; and the state
// that NS_GetConnectionState reads without waiting for a call.
#include <algorithm>
#include <cstdio>
#include <string>

#include "cluster_info.h"
#include "manager.h"
#include "names_tree.h"
#include "trace.h"

namespace {

// Gives seconds as a fraction, negative when `to` is before `from`.
double SecondsBetween(std::chrono::steady_clock::time_point from,
                      std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

void CNSClientManager::SetEventCallback(NSEventCallback callback, void* context) {
  m_events.SetCallback(callback, context);
}

void CNSClientManager::DeliverEvents() { m_events.Deliver(); }

// Reads the copy that PublishState keeps under m_statusMutex, so the caller never waits for the
// handle's main lock.
void CNSClientManager::ConnectionState(bool& connected, SWCharString& server) {
  std::lock_guard<std::mutex> lock(m_statusMutex);
  connected = m_stateConnected;
  server = m_stateServer;
}

// Uses the member recorded as the last connection, else the first endpoint of the root context,
// else the empty string.
SWCharString CNSClientManager::CurrentServer() {
  SWCharString server = GetLastConnection();
  if (server.isEmpty() && !m_rootEndpoints.empty()) server = m_rootEndpoints.front();
  return server;
}

void CNSClientManager::PublishState() {
  // The server is worked out before m_statusMutex is taken, because GetLastConnection locks that
  // same non-recursive mutex.
  const SWCharString server = m_connected ? CurrentServer() : SWCharString();
  std::lock_guard<std::mutex> lock(m_statusMutex);
  m_stateConnected = m_connected;
  m_stateServer = server;
}

void CNSClientManager::NoteConnected() {
  PublishState();
  m_backSince = SteadyClock::now();
  ClientEvent event;
  event.server = CurrentServer();
  event.cluster = GetClusterName();
  // The event is a fail-over only when a server was reported before, a cluster is known, and the
  // server differs ignoring case. For example, "a:6400" followed by "b:6400" in a cluster gives
  // FAILED_OVER, while the first connection gives CONNECTED.
  const bool moved = !m_reportedServer.isEmpty() && !event.cluster.isEmpty() &&
                     event.server.compareNoCase(m_reportedServer) != 0;
  event.type = moved ? NS_EVENT_FAILED_OVER : NS_EVENT_CONNECTED;
  m_reportedServer = event.server;
  m_events.Post(std::move(event));
}

void CNSClientManager::NoteLost(const Status& why) {
  // Only the first loss of an outage starts its clock. Further losses before the restore keep
  // m_outageSince.
  if (!m_restoreOwed) {
    m_restoreOwed = true;
    m_outageSince = SteadyClock::now();
    m_backSince = m_outageSince;
  }
  ClientEvent event;
  event.type = NS_EVENT_LOST;
  event.code = why.code();
  event.text = why.text().isEmpty() ? GetErrorMessage(why.code()) : why.text();
  event.server = CurrentServer();
  event.cluster = GetClusterName();
  m_events.Post(std::move(event));
}

void CNSClientManager::NoteNamesMissing(uint32_t count) {
  TimedMutexLock lock(m_mutex);
  // Known already: the loss or an earlier finding owes the restore.
  if (m_restoreOwed) return;
  m_restoreOwed = true;
  m_outageSince = SteadyClock::now();
  m_backSince = m_outageSince;
  ClientEvent event;
  event.type = NS_EVENT_NAMES_MISSING;
  // A count of zero is reported as one missing name.
  event.count = count == 0 ? 1 : count;
  event.server = CurrentServer();
  event.cluster = GetClusterName();
  m_events.Post(std::move(event));
}

void CNSClientManager::NoteReplayDone() {
  TimedMutexLock lock(m_mutex);
  // The restore is reported only once, while connected, and after every pending registration has
  // been made again.
  if (!m_restoreOwed || !m_connected || m_namesObjTree == nullptr || m_namesObjTree->Pending() != 0)
    return;
  m_restoreOwed = false;
  const SteadyClock::time_point now = SteadyClock::now();
  ClientEvent event;
  event.type = NS_EVENT_RESTORED;
  event.count = static_cast<uint32_t>(m_namesObjTree->Registrations());
  event.sinceLoss = SecondsBetween(m_outageSince, now);
  // The max keeps the time since the return from reaching back before the outage began.
  event.sinceBack = SecondsBetween(std::max(m_backSince, m_outageSince), now);
  event.server = CurrentServer();
  event.cluster = GetClusterName();
  char line[96];
  std::snprintf(line, sizeof line, "restored %u names %.2f s after the loss", event.count,
                event.sinceLoss);
  STRACE(0, NSCLIENT_SRC, "CNSClientManager::NoteReplayDone(): %1", std::string(line));
  m_events.Post(std::move(event));
}

void CNSClientManager::NoteReplayFailed(const CosNaming::Name& name, const Status& status) {
  ClientEvent event;
  event.type = NS_EVENT_REPLAY_FAILED;
  event.code = status.code();
  event.text = status.text().isEmpty() ? GetErrorMessage(status.code()) : status.text();
  // The dotted path without the kind of its last name, which goes apart.
  CosNaming::Name bare = name;
  SWCharString kind;
  // For a name whose last component has kind "k", the path is shown without "k" and "k" goes into
  // event.kind. An empty name leaves both empty.
  if (bare.length() != 0) {
    kind = SWCharString::fromUtf8(bare[bare.length() - 1].kind.in());
    bare[bare.length() - 1].kind = CORBA::string_dup("");
  }
  event.path = DisplayName(bare);
  event.kind = kind;
  event.server = CurrentServer();
  event.cluster = GetClusterName();
  m_events.Post(std::move(event));
}
