// publish: registers an object, keeps the registration alive with the
// library's background thread (reconnect, probe, check, replay) until
// SIGINT or SIGTERM, then unregisters it and exits 0. A name server that
// is not there yet is waited for with the library's backoff.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>

#include "commands.h"
#include "decimal.h"
#include "errors.h"
#include "objects.h"
#include "output.h"
#include "paths.h"
#include "publish_events.h"
#include "session.h"
#include "target.h"
#include "text.h"

namespace nsctl {

namespace {

using Clock = std::chrono::steady_clock;

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// The library's reconnect backoff: 100 ms, growing by 1.6 up to the probe
// interval (NSCLIENT_PROBE_INTERVAL_MS, default 1000), each delay within
// 20 % either way.
class Backoff {
 public:
  Backoff() : m_random(static_cast<std::mt19937::result_type>(getpid())) {
    const char* text = std::getenv("NSCLIENT_PROBE_INTERVAL_MS");
    long probe = 1000;
    if (text != nullptr && ParseDecimal(text, probe) && probe > 0) m_capMs = probe;
    m_capMs = std::max(m_capMs, 100.0);
  }
  std::chrono::milliseconds Next() {
    m_delayMs = m_delayMs == 0 ? 100 : std::min(m_delayMs * 1.6, m_capMs);
    std::uniform_real_distribution<double> jitter(0.8, 1.2);
    return std::chrono::milliseconds(static_cast<long long>(m_delayMs * jitter(m_random)));
  }

 private:
  std::mt19937 m_random;
  double m_capMs = 1000;
  double m_delayMs = 0;
};

// Sleeps `delay` unless SIGINT or SIGTERM comes first; the signal, or 0.
int SleepUnlessSignalled(std::chrono::milliseconds delay) {
  const sigset_t set = TerminationSignals();
  struct timespec pause = {static_cast<time_t>(delay.count() / 1000),
                           static_cast<long>(delay.count() % 1000) * 1000000L};
  const int signal = sigtimedwait(&set, nullptr, &pause);
  return signal > 0 ? signal : 0;
}

long WaitSeconds(const Invocation& inv) {
  if (!inv.Has("wait")) return -1;
  long seconds = 0;
  const std::string text = inv.Value("wait");
  if (!ParseDecimal(text, seconds) || seconds < 0)
    throw UsageError("publish", "--wait needs a number of seconds (0 or more), not '" + text + "'");
  return seconds;
}

}  // namespace

void BlockTerminationSignals() {
  const sigset_t set = TerminationSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int RunPublish(Invocation& inv) {
  if (inv.args[0].empty()) throw UsageError("publish", "the path is empty");
  const Target target = ParseTarget("publish", inv.args[0], inv.Value("kind"), inv.Has("kind"));
  if (!target.FitsDottedPath())
    throw UsageError("publish", target.Shown() + ": only the last name can carry a kind");
  const std::string path = target.Dotted(), kind = target.Kind();
  const NCKey context = MakeKey("publish", "", ""), key = MakeKey("publish", path, kind);
  const long waitSeconds = WaitSeconds(inv);
  CORBA::Object_var object = ParseReference(inv.orb, "publish", inv.args[1]);
  const long pid = static_cast<long>(getpid());

  PublishEvent event;
  event.path = path;
  event.kind = kind;
  event.pid = pid;
  const char* node = std::getenv("QVNNODEAUTHID");
  std::vector<NameText> entry = target.names;
  entry.push_back({std::to_string(pid), ""});
  entry.push_back({node != nullptr && *node != '\0' ? node : "emptynodeid", ""});
  event.fullName = StandardName(entry);

  // Connecting: a server that is not there yet is waited for.
  std::unique_ptr<Session> session;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(std::max(waitSeconds, 0L));
  Backoff backoff;
  bool announced = false;
  while (!session) {
    try {
      session = std::make_unique<Session>(inv, true);
    } catch (const ConnectionFailure& f) {
      const Clock::time_point now = Clock::now();
      if (!f.worthWaiting() || (waitSeconds >= 0 && now >= deadline)) {
        if (!announced) throw;
        throw Failure(f.code(),
                      "gave up waiting after " + std::to_string(waitSeconds) + " s: " + f.what());
      }
      if (!announced) {
        event.event = "waiting";
        event.detail = f.what();
        ReportEvent(inv.json, event);
        event.detail.clear();
        announced = true;
      }
      std::chrono::milliseconds delay = backoff.Next();
      if (waitSeconds >= 0)
        delay = std::min(delay, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - now + std::chrono::milliseconds(1)));
      if (SleepUnlessSignalled(delay) != 0) {
        event.event = "stopped";
        event.detail = "signalled before the name server answered; nothing was published";
        ReportEvent(inv.json, event);
        return 0;
      }
    }
  }

  // The library's events of the handle, one line each, from its thread.
  PublishedEvents events{inv.json, event};
  NS_SetEventCallback(session->handle(), &PublishedEvents::Report, &events);
  if (!NS_Register(session->handle(), &context, &key, object._retn()))
    throw LastErrorOf(session->handle(), "publish " + target.Shown());
  char16_t serverName[1024] = {};
  event.server =
      NS_GetCMSName(session->handle(), serverName, 1024) ? ToUtf8(serverName, 1024) : std::string();
  event.event = "published";
  ReportEvent(inv.json, event);

  const sigset_t set = TerminationSignals();
  int signal = 0;
  while (sigwait(&set, &signal) != 0) {
  }
  if (inv.verbose)
    std::fprintf(stderr, "nsctl: %s received, unregistering %s\n",
                 signal == SIGINT ? "SIGINT" : "SIGTERM", target.Shown().c_str());
  // A name the server no longer holds (lost and not yet replayed) is gone
  // as asked: that is no failure.
  if (!NS_Unregister(session->handle(), &context, &key)) {
    uint32_t code = 0;
    NS_GetLastError(session->handle(), &code, nullptr, 0);
    if (code != NS_ERR_NOT_FOUND)
      throw LastErrorOf(session->handle(), "unregister " + target.Shown());
  }
  NS_SetEventCallback(session->handle(), nullptr, nullptr);
  event.event = "unregistered";
  ReportEvent(inv.json, event);
  return 0;
}

}  // namespace nsctl
