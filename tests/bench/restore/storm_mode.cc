// Storm: many client processes with many registrations each on one
// nsserver, which is killed -9 and restarted empty once. Measures when
// every registration is back, per process and in all, the peak rate of
// connections and requests the restarted server took (its statistics
// file, less this program's own polling), and the clients' calls that
// failed or took long meanwhile (their call logs).
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "fleet.h"
#include "nstest/orb.h"
#include "observer.h"
#include "server_stats.h"
#include "setup.h"

namespace nsrestore {
namespace {

// The number is padded with zeros to three digits: process 7 gives Bench.Storm.P007.
std::string ProcessContext(int p) {
  char text[64];
  std::snprintf(text, sizeof text, "Bench.Storm.P%03d", p);
  return text;
}

// Requests, connections and factory connects of process `pid` per second
// since `fromMs`, with this program's own calls taken out of the requests.
std::vector<std::string> PerSecond(const ServerStats& stats, long pid, double fromMs, double toMs,
                                   const std::vector<double>& own) {
  std::vector<std::string> rows;
  // There is one row per second from fromMs. A second without a sample of pid at either end is
  // skipped, so row numbers can jump. Each count is the difference between the latest samples at
  // or before the second's start and its end.
  for (double t = fromMs; t < toMs; t += 1000) {
    const StatsSample* a = stats.At(pid, t);
    const StatsSample* b = stats.At(pid, t + 1000);
    if (a == nullptr || b == nullptr) continue;
    double mine = 0;
    // Own calls in (a, b] are taken out, the same half-open interval that Peak uses.
    for (double c : own) mine += c > a->monoMs && c <= b->monoMs ? 1 : 0;
    char row[160];
    std::snprintf(row, sizeof row, "%.0f,%.0f,%.0f,%.0f", (t - fromMs) / 1000,
                  b->Get("accepts") - a->Get("accepts"),
                  b->Get("newService") - a->Get("newService"),
                  b->Get("requests") - a->Get("requests") - mine);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

void RunStorm(const Options& o, Report& report) {
  const Settings s = ReadSettings(o);
  const std::string statsPath = o.outDir + "/storm_nsserver_stats.log";
  // The file is removed first so that lines of an earlier run are not read as this run's.
  std::remove(statsPath.c_str());
  std::unique_ptr<nstest::NameServer> server = StartServer("nsserver", statsPath);
  const int port = server->port();
  const std::string key = ClientKey("nsserver", o.keyForm, port);

  std::printf("storm: starting %d processes with %d registrations each\n", o.procs, o.regs);
  std::fflush(stdout);
  const double spawnStart = NowMs();
  Fleet fleet;
  for (int p = 0; p < o.procs; ++p) fleet.Add(ProcessContext(p), {key, o.regs, 1, o.stormCallMs});
  // The ready timeout grows with the fleet: 100 processes get 60000 + 2000 * 100 = 260000 ms.
  fleet.WaitReady(60000.0 + 2000.0 * o.procs);
  std::printf("storm: all ready after %.1f s; settling %.0f ms\n", (NowMs() - spawnStart) / 1000,
              o.settleMs);
  std::fflush(stdout);
  SleepMs(o.settleMs);

  std::vector<ClientNames> clients;
  // Each process's names are copied before the kill, for polling once the server is back.
  for (size_t i = 0; i < fleet.size(); ++i) clients.push_back(fleet.names(i));
  Observer observer(nstest::TestOrb(), port, 2000);
  // This is taken before the kill; call events that started earlier are left out of the counts
  // below.
  const double killMs = NowMs();
  server->Kill();
  SleepMs(o.downMs);
  double acceptMs = -1;
  std::vector<double> done;
  // The watcher runs alongside server->Start(), so accepting is timed from the restart itself. If
  // the port does not accept within 120 s, acceptMs stays -1, no client is polled and done stays
  // empty.
  std::thread watcher([&] {
    acceptMs = WaitAccepting(port, NowMs() + 120000);
    if (acceptMs >= 0)
      done = PollClients(observer, clients, acceptMs + s.restoreTimeoutMs, o.stormPollMs);
  });
  try {
    server->Start();
  } catch (...) {
    watcher.join();
    throw;
  }
  watcher.join();
  if (acceptMs < 0) throw std::runtime_error("the restarted nsserver did not accept connections");
  // This is the restarted process's pid; filtering the statistics by it keeps the killed process's
  // lines out.
  const long pid = static_cast<long>(server->pid());

  std::vector<double> times;
  size_t slowest = 0;
  // A negative entry is a process not restored within the timeout. slowest ends on the largest
  // time; for example, done {-1, 500, 300} gives index 1.
  for (size_t i = 0; i < done.size(); ++i) {
    if (done[i] < 0) continue;
    times.push_back(done[i] - acceptMs);
    if (done[slowest] < 0 || done[i] > done[slowest]) slowest = i;
  }
  const bool all = times.size() == done.size();
  // With every process back, the window ends at the last restore; otherwise it ends at the restore
  // deadline, acceptMs plus restoreTimeoutMs.
  const double endMs = all ? Max(times) + acceptMs : acceptMs + s.restoreTimeoutMs;
  std::printf("storm: %zu of %zu processes restored, last after %.0f ms\n", times.size(),
              done.size(), Max(times));
  std::fflush(stdout);

  // This waits three statistics intervals of 100 ms, giving nsserver time to write lines after
  // endMs.
  SleepMs(300);  // the server's next statistics lines
  ServerStats stats(statsPath);
  stats.Refresh();
  const std::vector<double> own = observer.CallTimes();
  // Peak measures over 1000 ms windows; only the request counter has this program's own polling
  // removed.
  const PeakRate accepts = Peak(stats.samples(), pid, "accepts", acceptMs, endMs, 1000);
  const PeakRate connects = Peak(stats.samples(), pid, "newService", acceptMs, endMs, 1000);
  const PeakRate requests = Peak(stats.samples(), pid, "requests", acceptMs, endMs, 1000, own);
  // The restarted process counts from zero: its totals are the restore's.
  double totalRequests = 0, totalAccepts = 0;
  // The sample is taken up to 100 ms past endMs, one statistics interval; the totals stay zero
  // when there is no such sample.
  if (const StatsSample* last = stats.At(pid, endMs + 100); last != nullptr) {
    double mine = 0;
    // Every own call up to that sample's time is subtracted, since the totals run from the process
    // start.
    for (double c : own) mine += c <= last->monoMs ? 1 : 0;
    totalRequests = last->Get("requests") - mine;
    totalAccepts = last->Get("accepts");
  }

  // Stop is given the call timeout plus 5000 ms, which is 15000 ms with the defaults.
  fleet.Stop(static_cast<double>(s.callTimeoutMs) + 5000);
  unsigned long calls = 0;
  int failsOutage = 0, failsAfter = 0, missesAfter = 0, overTimeout = 0, logsMissing = 0;
  double longest = 0;
  std::vector<std::string> procRows;
  std::vector<CallEvent> failedAfter;
  for (size_t i = 0; i < fleet.size(); ++i) {
    const CallLog& log = fleet.log(i);
    calls += log.calls;
    longest = std::max(longest, log.maxMs);
    logsMissing += log.done ? 0 : 1;
    int fo = 0, fa = 0, ma = 0;
    for (const CallEvent& e : log.events) {
      // Only calls started at or after the kill count. Failures are split by their start: before
      // acceptMs counts as the outage, and from acceptMs on counts as after the restart.
      if (e.startMs < killMs) continue;
      if (e.durationMs > static_cast<double>(s.callTimeoutMs)) ++overTimeout;
      if (e.type == 'f') ++(e.startMs < acceptMs ? fo : fa);
      if (e.type == 'f' && e.startMs >= acceptMs) failedAfter.push_back(e);
      if (e.type == 'm' && e.startMs >= acceptMs) ++ma;
    }
    failsOutage += fo, failsAfter += fa, missesAfter += ma;
    // This stays empty for a process that was not restored, so its restore_ms column is blank.
    char restore[32] = "";
    if (done[i] >= 0) std::snprintf(restore, sizeof restore, "%.1f", done[i] - acceptMs);
    char row[256];
    std::snprintf(row, sizeof row, "%zu,%s,%s,%lu,%d,%d,%d,%.1f", i, fleet.names(i).pid.c_str(),
                  restore, log.calls, fo, fa, ma, log.maxMs);
    procRows.push_back(row);
  }
  WriteCsv(o.outDir + "/storm_processes.csv",
           "process,pid,restore_ms,calls,failed_calls_outage,failed_calls_after_restart,"
           "missed_lookups_after_restart,longest_call_ms",
           procRows);
  // toMs runs one second past endMs so the last second of the restore gets a row.
  WriteCsv(o.outDir + "/storm_per_second.csv",
           "second_after_accept,connections_accepted,factory_connects,requests_of_clients",
           PerSecond(stats, pid, acceptMs, endMs + 1000, own));

  const std::string section = "storm: " + std::to_string(o.procs) + " processes x " +
                              std::to_string(o.regs) + " registrations, nsserver killed -9";
  // These are the total registrations for the per-registration figure. For example, 50 processes x
  // 200 gives 10000, and 25000 requests print as 2.500 (to_string's 2.500000 cut to five
  // characters).
  const double regs = static_cast<double>(o.procs) * o.regs;
  report.Add(
      section, "all registrations back", all ? Max(times) : NAN, "ms",
      all ? "after the restarted server accepted"
          : std::to_string(done.size() - times.size()) + " processes not within the timeout");
  // With no process restored, the slowest index means nothing, so NAN is reported.
  report.Add(section, "slowest process", times.empty() ? NAN : done[slowest] - acceptMs, "ms",
             "process " + std::to_string(slowest));
  report.Add(section, "median process", Median(times), "ms");
  report.Add(section, "peak connections accepted", accepts.perSecond, "/s",
             "1 s window, nsserver's counter");
  report.Add(section, "peak factory connects (newService)", connects.perSecond, "/s",
             o.keyForm == "factory" ? "one per reconnect by server key" : "iiop key: none");
  report.Add(section, "peak requests of the clients", requests.perSecond, "/s",
             "benchmark's own polling taken out");
  report.Add(section, "requests until all were back", totalRequests, "",
             std::to_string(totalRequests / regs).substr(0, 5) + " per registration");
  report.Add(section, "connections accepted until all were back", totalAccepts, "");
  report.Add(section, "client calls made", static_cast<double>(calls), "",
             "one caller per process, every " + std::to_string(o.stormCallMs) + " ms");
  report.Add(section, "failed calls after the restart", failsAfter, "",
             "started after the server accepted; codes " + CodeCounts(failedAfter));
  report.Add(section, "lookups that missed after the restart", missesAfter, "",
             "own name not bound yet");
  report.Add(section, "failed calls while the server was down", failsOutage, "");
  report.Add(section, "calls longer than the call timeout", overTimeout, "",
             std::to_string(s.callTimeoutMs) + " ms");
  report.Add(section, "longest client call", longest, "ms");
  // This is only reported when some process's call log is not done.
  if (logsMissing > 0) {
    report.Add(section, "processes that did not stop cleanly", logsMissing, "",
               "their call logs may be incomplete");
  }
}

}  // namespace nsrestore
