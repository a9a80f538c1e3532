// The background thread's schedule: probes, regular checks, recovery with
// backoff, and verification.
#include "client_thread.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "trace.h"

namespace {

// The manager whose background thread this thread is.
thread_local const CNSClientManager* t_threadOwner = nullptr;

constexpr double kFirstBackoffMs = 100;
constexpr double kBackoffFactor = 1.6;
constexpr double kJitter = 0.2;

}  // namespace

CNSClientManager::CNSClientThread::CNSClientThread(CNSClientManager* manager,
                                                   const ClientSettings& settings)
    : TerminatingThread("CNSClientThread"),
      m_manager(manager),
      m_settings(settings),
      m_random(static_cast<std::mt19937::result_type>(
          std::random_device{}() ^ static_cast<unsigned>(getpid()) ^
          static_cast<unsigned>(Clock::now().time_since_epoch().count()))) {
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

bool CNSClientManager::CNSClientThread::OnStoppingThread(const CNSClientManager* manager) {
  return t_threadOwner == manager && manager->m_stopping.load();
}

std::chrono::milliseconds CNSClientManager::CNSClientThread::NextBackoff() {
  const double cap =
      m_settings.probeIntervalMs != 0 ? m_settings.probeIntervalMs : m_settings.checkIntervalMs;
  m_backoffMs = m_backoffMs == 0 ? kFirstBackoffMs : m_backoffMs * kBackoffFactor;
  m_backoffMs = std::min(m_backoffMs, std::max(cap, kFirstBackoffMs));
  std::uniform_real_distribution<double> jitter(1 - kJitter, 1 + kJitter);
  return std::chrono::milliseconds(static_cast<long long>(m_backoffMs * jitter(m_random)));
}

std::chrono::milliseconds CNSClientManager::CNSClientThread::ReplayDelay() {
  const uint32_t most = m_settings.probeIntervalMs / 4;
  if (most == 0) return std::chrono::milliseconds(0);
  std::uniform_int_distribution<uint32_t> delay(0, most);
  return std::chrono::milliseconds(delay(m_random));
}

bool CNSClientManager::CNSClientThread::SleepFor(std::chrono::milliseconds delay, bool* awakened) {
  return sleep_with_stop_alarm(static_cast<long>(std::max<long long>(delay.count(), 0)), awakened);
}

bool CNSClientManager::CNSClientThread::Cycle(bool recovering) {
  bool reconnected = false;
  if (!m_manager->ConnectionStep(reconnected)) {
    STRACE(0, NSCLIENT_SRC, "CNSClientThread::Cycle(): no name server answers; trying again.");
    return false;
  }
  if (reconnected || recovering) {
    m_backoffMs = 0;
    // Processes cut off together do not all replay in the same instant.
    if (reconnected && SleepFor(ReplayDelay())) return true;
  }
  if (isStopped()) return true;
  // A registration missing from the server: everything is made again.
  // Otherwise only what is still pending (made or withdrawn during an
  // outage, or left open by a call that got no answer).
  const Status check = m_manager->CheckAllObjects();
  if (check.stopped()) return true;
  Status replay;
  if (!check.ok()) {
    STRACE(0, NSCLIENT_SRC, "CNSClientThread::Cycle(): a registration is missing; reregister all.");
    if (m_manager->Connected()) m_manager->NoteNamesMissing(1);
    replay = m_manager->ReregisterAll(false);
    STRACE(0, NSCLIENT_SRC, "CNSClientThread::Cycle(): reregister all %1",
           replay.ok() ? "succeeded." : "failed.");
  } else if (m_manager->PendingEntries() != 0) {
    replay = m_manager->ReregisterAll(true);
    STRACE(1, NSCLIENT_SRC, "CNSClientThread::Cycle(): pending names %1",
           replay.ok() ? "made." : "not made yet.");
  }
  if (replay.ok()) m_manager->NoteReplayDone();
  // A replay that failed on a connected server is tried again at the next
  // check (and its pending entries at the next probe); only a lost server
  // is retried after the backoff delay. A refused entry is forgotten by the
  // replay, so nothing repeats forever.
  return replay.ok() || replay.stopped() || m_manager->Connected();
}

void CNSClientManager::CNSClientThread::run() {
  STRACE(1, NSCLIENT_SRC, "CNSClientThread::run(): start");
  t_threadOwner = m_manager;
  const auto checkInterval = std::chrono::milliseconds(m_settings.checkIntervalMs);
  const auto probeInterval = std::chrono::milliseconds(m_settings.probeIntervalMs);
  const auto verifyInterval = std::chrono::milliseconds(m_settings.verifyIntervalMs);
  Clock::time_point nextCheck = Clock::now() + checkInterval;
  Clock::time_point nextProbe = Clock::now() + probeInterval;
  Clock::time_point nextVerify = Clock::now() + verifyInterval;
  Clock::time_point nextRecovery = Clock::time_point::max();
  uint64_t rotation = 0;
  while (!isStopped() && m_manager != nullptr) {
    // What the last steps posted, without any lock of the handle.
    m_manager->DeliverEvents();
    Clock::time_point wake = std::min(nextCheck, nextRecovery);
    if (m_settings.probeIntervalMs != 0) wake = std::min(wake, nextProbe);
    bool awakened = false;
    if (SleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()),
                 &awakened))
      break;
    Clock::time_point now = Clock::now();
    // A caller saw the server lost or a registration missing.
    if (awakened && nextRecovery == Clock::time_point::max()) nextRecovery = now;
    if (m_settings.probeIntervalMs != 0 && now >= nextProbe &&
        nextRecovery == Clock::time_point::max()) {
      nextProbe = now + probeInterval;
      const ProbeResult probe = m_manager->Probe(rotation++);
      if (probe == ProbeResult::kMissing || probe == ProbeResult::kLost) {
        STRACE(1, NSCLIENT_SRC, "CNSClientThread::run(): the probe missed; recovering.");
        if (probe == ProbeResult::kMissing) m_manager->NoteNamesMissing(1);
        nextRecovery = now;
      } else if (probe == ProbeResult::kPending) {
        // Names made or withdrawn while no server answered: only they are
        // sent, once per probe interval while they keep failing.
        if (m_manager->ReregisterAll(true).ok()) m_manager->NoteReplayDone();
      }
    }
    const bool recovering = nextRecovery != Clock::time_point::max();
    if ((!recovering || now < nextRecovery) && now < nextCheck) continue;
    if (Cycle(recovering)) {
      nextRecovery = Clock::time_point::max();
      nextCheck = Clock::now() + checkInterval;
      nextProbe = Clock::now() + probeInterval;
    } else {
      nextRecovery = Clock::now() + NextBackoff();
      nextCheck = Clock::now() + checkInterval;
    }
    if (!isStopped() && Clock::now() >= nextVerify) {
      m_manager->VerifyStep();
      nextVerify = Clock::now() + verifyInterval;
    }
  }
  t_threadOwner = nullptr;
  ReleaseManager();
  STRACE(1, NSCLIENT_SRC, "CNSClientThread::run(): exit");
}
