// How fast registrations come back: the background thread's probe, the
// wake-up by a caller's failed call, the backoff of reconnect attempts and
// the probe turned off. Real nsserver processes killed and restarted empty
// on the same port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api_support.h"

namespace {

using namespace apitest;
using Clock = std::chrono::steady_clock;
using nstest::WaitFor;
using std::chrono::milliseconds;

constexpr int kCallTimeoutMs = 2000;
// How long a restore may take: the reconnect (one call timeout while the
// server is not back, the backoff up to the probe interval) and the
// replay's calls, with room for a loaded machine.
constexpr milliseconds kRestoreDeadline(5 * kCallTimeoutMs);

// Settings of the handles a test creates; the defaults come back at the
// end. A long check interval leaves the probe and the wake-up alone to
// restore anything within the test's deadlines.
struct Settings {
  Settings(const char* probeMs, const char* checkMs = "600000") {
    setenv("NSCLIENT_PROBE_INTERVAL_MS", probeMs, 1);
    setenv("NSCLIENT_CHECK_INTERVAL_MS", checkMs, 1);
    setenv("NSCLIENT_CALL_TIMEOUT_MS", std::to_string(kCallTimeoutMs).c_str(), 1);
  }
  ~Settings() {
    unsetenv("NSCLIENT_PROBE_INTERVAL_MS");
    unsetenv("NSCLIENT_CHECK_INTERVAL_MS");
    unsetenv("NSCLIENT_CALL_TIMEOUT_MS");
  }
};

bool Bound(const nstest::NameServer& server, const std::string& name) {
  CORBA::Object_var found = ResolveRaw(server, name);
  return !CORBA::is_nil(found);
}

std::string ObjectBinding(const std::string& path) { return path + "/" + Pid() + "/emptynodeid"; }

TEST(Probe, RestoresARestartedServerWithinAFewProbes) {
  Settings settings("100");
  nstest::NsServer server;
  Handle handle(IorKey(server), true);
  ASSERT_EQ(handle.initResult(), 1);
  NCKey context = Key("Probe"), name = Key("Alpha", "svc");
  ASSERT_EQ(NS_Register(handle, &context, &name, LiveObject()), 1);
  server.Kill();
  server.Start();
  ASSERT_FALSE(Bound(server, ObjectBinding("Probe/Alpha.svc")));
  EXPECT_TRUE(
      WaitFor([&] { return Bound(server, ObjectBinding("Probe/Alpha.svc")); }, kRestoreDeadline));
}

TEST(Probe, TurnedOffLeavesOnlyTheFullCheck) {
  Settings settings("0");
  nstest::NsServer server;
  Handle handle(IorKey(server), true);
  ASSERT_EQ(handle.initResult(), 1);
  NCKey context = Key("Probe"), name = Key("Off", "svc");
  ASSERT_EQ(NS_Register(handle, &context, &name, LiveObject()), 1);
  server.Kill();
  server.Start();
  // Nothing is meant to happen before the next full check, ten minutes
  // away: there is no condition to wait for, only a time that passes.
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_FALSE(Bound(server, ObjectBinding("Probe/Off.svc")));
}

TEST(Probe, ACallersFailedCallWakesTheThread) {
  Settings settings("0");
  nstest::NsServer server;
  Handle handle(IorKey(server), true);
  ASSERT_EQ(handle.initResult(), 1);
  NCKey context = Key("Wake"), first = Key("First", "svc"), second = Key("Second", "svc");
  ASSERT_EQ(NS_Register(handle, &context, &first, LiveObject()), 1);
  server.Kill();
  // This call finds the server gone; the thread, woken by it, reconnects
  // as soon as the server is back and replays the registrations.
  EXPECT_EQ(NS_Register(handle, &context, &second, LiveObject()), 0);
  server.Start();
  EXPECT_TRUE(
      WaitFor([&] { return Bound(server, ObjectBinding("Wake/First.svc")); }, kRestoreDeadline));
}

// A TCP port that accepts every connection, notes when, and closes it: a
// server that is there but never answers a request.
class AcceptAndClose {
 public:
  AcceptAndClose() {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_fd, 64);
    socklen_t length = sizeof address;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] {
      for (;;) {
        const int client = accept(m_fd, nullptr, nullptr);
        if (client < 0) return;
        if (m_stopping) {
          close(client);
          return;
        }
        {
          std::lock_guard<std::mutex> lock(m_mutex);
          m_accepts.push_back(Clock::now());
        }
        close(client);
      }
    });
  }
  ~AcceptAndClose() {
    m_stopping = true;
    shutdown(m_fd, SHUT_RDWR);
    close(m_fd);
    m_thread.join();
  }
  int port() const { return m_port; }
  std::vector<Clock::time_point> Accepts() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accepts;
  }

 private:
  int m_fd = -1;
  int m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::mutex m_mutex;
  std::vector<Clock::time_point> m_accepts;
  std::thread m_thread;
};

// The reconnect attempts seen by a port: connections less than 3 ms apart
// are one attempt (omniORB connects again at once when a new connection is
// closed before the reply).
std::vector<Clock::time_point> Attempts(const std::vector<Clock::time_point>& accepts) {
  std::vector<Clock::time_point> attempts;
  for (const Clock::time_point& t : accepts)
    if (attempts.empty() || t - attempts.back() >= milliseconds(3)) attempts.push_back(t);
  return attempts;
}

// Two handles cut off at the same moment back off with random jitter, so
// their attempts drift apart instead of knocking together. Each handle
// knocks on a port of its own, so that their attempts can be told apart.
TEST(Probe, ReconnectAttemptsOfTwoHandlesDoNotKeepInStep) {
  Settings settings("1000");
  AcceptAndClose portA, portB;
  Handle first(IiopKey(portA.port()), true), second(IiopKey(portB.port()), true);
  NCKey context = Key("Storm"), name = Key("Alpha");
  // Recorded for replay although nothing answers: the threads now try to
  // reconnect, backing off.
  NS_Register(first, &context, &name, CORBA::Object::_nil());
  NS_Register(second, &context, &name, CORBA::Object::_nil());
  // Enough attempts that a few which fall together by chance, or because
  // a loaded machine runs both threads in one burst, are still the
  // minority.
  constexpr size_t kAttempts = 12;
  ASSERT_TRUE(WaitFor(
      [&] {
        return Attempts(portA.Accepts()).size() >= kAttempts &&
               Attempts(portB.Accepts()).size() >= kAttempts;
      },
      milliseconds(30000)));
  const std::vector<Clock::time_point> a = Attempts(portA.Accepts());
  const std::vector<Clock::time_point> b = Attempts(portB.Accepts());
  // Attempts of the first handle, after the three that calls made, that
  // come within 5 ms of one of the second handle's.
  size_t inStep = 0, compared = 0;
  for (size_t i = 3; i < a.size(); ++i, ++compared) {
    for (const Clock::time_point& t : b)
      if ((t > a[i] ? t - a[i] : a[i] - t) < milliseconds(5)) {
        ++inStep;
        break;
      }
  }
  EXPECT_LT(2 * inStep, compared) << inStep << " of " << compared;
  // The attempts slow down: each handle's last gap is longer than its first.
  EXPECT_GT(a.back() - a[a.size() - 2], a[4] - a[3]);
  EXPECT_GT(b.back() - b[b.size() - 2], b[4] - b[3]);
}

}  // namespace
