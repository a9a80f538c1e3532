// Restore time: one client process (idle, or with callers) registered on a
// server that is killed -9 and restarted empty, cycle after cycle. Each
// cycle measures the time from the restarted server accepting connections
// to every registration of the process being bound again, as seen by raw
// resolves of this process.
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <thread>

#include "fleet.h"
#include "nstest/orb.h"
#include "observer.h"
#include "setup.h"

namespace nsrestore {
namespace {

// Times are NowMs() values; -1 means the accept or the restore was not seen within its deadline.
struct Cycle {
  double phaseMs = 0;
  double killMs = 0;
  double acceptMs = -1;    // the restarted server accepted a connection
  double restoredMs = -1;  // every registration bound again
  int failsOutage = 0, failsRestoring = 0, missesRestoring = 0;
};

// The failures among `events` that started while a cycle was restoring.
std::vector<CallEvent> FailuresRestoring(const CallLog& log, const std::vector<Cycle>& cycles) {
  // A failure is kept once even if it falls inside several cycles' windows. A cycle that was never
  // restored leaves its window open after the accept.
  std::vector<CallEvent> out;
  for (const CallEvent& e : log.events) {
    for (const Cycle& k : cycles) {
      if (e.type == 'f' && k.acceptMs >= 0 && e.startMs >= k.acceptMs &&
          (k.restoredMs < 0 || e.startMs <= k.restoredMs)) {
        out.push_back(e);
        break;
      }
    }
  }
  return out;
}

// Counts the client's logged calls by the part of a cycle they started in.
void Classify(const CallLog& log, std::vector<Cycle>& cycles) {
  for (const CallEvent& e : log.events) {
    for (size_t c = 0; c < cycles.size(); ++c) {
      Cycle& k = cycles[c];
      // A cycle's window ends at its restore. If it was not restored, the window ends at the next
      // cycle's kill, and for the last cycle it is unbounded. For example, with kill at 1000,
      // accept at 2100 and restore at 2150: a failure at 1500 counts as an outage failure, a
      // failure at 2120 counts as a restoring failure, and a miss at 1500 is not counted.
      const double end = k.restoredMs >= 0       ? k.restoredMs
                         : c + 1 < cycles.size() ? cycles[c + 1].killMs
                                                 : 1e300;
      if (e.startMs < k.killMs || e.startMs > end) continue;
      const bool outage = k.acceptMs < 0 || e.startMs < k.acceptMs;
      if (e.type == 'f') ++(outage ? k.failsOutage : k.failsRestoring);
      if (e.type == 'm' && !outage) ++k.missesRestoring;
    }
  }
}

// One server kind and load: start the server and one client, check that the registrations are
// bound, run the kill/restart cycles, then stop the client and classify its logged calls against
// the cycle times.
void RunSeries(const Options& o, const Settings& s, const std::string& kind,
               const std::string& load, Report& report, std::vector<std::string>& csvRows) {
  std::printf("restore: %s, %s process, %d cycles\n", kind.c_str(), load.c_str(), o.cycles);
  std::fflush(stdout);
  std::unique_ptr<nstest::NameServer> server = StartServer(kind, "");
  const int port = server->port();
  Fleet fleet;
  fleet.Add("Bench.Restore", {ClientKey(kind, o.keyForm, port), o.restoreRegs,
                              load == "busy" ? o.busyThreads : 0, o.busyCallMs});
  fleet.WaitReady(120000);
  // The observer's 1000 ms call bound is fixed and independent of the library's settings.
  Observer observer(nstest::TestOrb(), port, 1000);
  const std::vector<CosNaming::Name> names = ObjectNames(fleet.names(0));
  // Without this check, the first cycle could time a restore of registrations that were never
  // bound.
  if (PollUntilBound(observer, names, NowMs() + 30000, o.pollMs) < 0) {
    throw std::runtime_error("the client's registrations are not visible in the server");
  }

  std::mt19937 random(std::random_device{}());
  std::uniform_real_distribution<double> phase(0, o.phaseMs);
  std::vector<Cycle> cycles(static_cast<size_t>(o.cycles));
  for (int c = 0; c < o.cycles; ++c) {
    Cycle& k = cycles[static_cast<size_t>(c)];
    k.phaseMs = phase(random);
    SleepMs(k.phaseMs);
    k.killMs = NowMs();
    server->Kill();
    // The omniNames data is wiped so that the restart comes up empty, like a kill -9 of a server
    // with no stored state.
    if (auto* omniNames = dynamic_cast<nstest::OmniNames*>(server.get())) omniNames->WipeData();
    SleepMs(o.downMs);
    // The watcher starts before Start so that the first accepted connection is caught as soon as
    // it is possible. It captures k and observer by reference, which is why it is joined on both
    // paths before `k` goes out of scope.
    std::thread watcher([&] {
      k.acceptMs = WaitAccepting(port, NowMs() + 120000);
      if (k.acceptMs >= 0) {
        // The restore deadline counts from the accept, not from the kill.
        k.restoredMs = PollUntilBound(observer, names, k.acceptMs + s.restoreTimeoutMs, o.pollMs);
      }
    });
    try {
      server->Start();
    } catch (...) {
      watcher.join();
      throw;
    }
    watcher.join();
    std::printf("  cycle %2d: %s\n", c + 1,
                k.restoredMs >= 0
                    ? (std::to_string(static_cast<long>(k.restoredMs - k.acceptMs)) + " ms").c_str()
                    : "not restored in time");
    std::fflush(stdout);
  }
  // The grace covers the library's call timeout plus 5 s, so a client blocked in a call can still
  // finish and write the end of its log.
  fleet.Stop(static_cast<double>(s.callTimeoutMs) + 5000);
  const CallLog& log = fleet.log(0);
  // Classify runs only after Stop, because Stop is what reads the call log.
  Classify(log, cycles);

  std::vector<double> times;
  int failsRestoring = 0, failsOutage = 0, missesRestoring = 0;
  for (size_t c = 0; c < cycles.size(); ++c) {
    const Cycle& k = cycles[c];
    if (k.restoredMs >= 0) times.push_back(k.restoredMs - k.acceptMs);
    failsRestoring += k.failsRestoring;
    failsOutage += k.failsOutage;
    missesRestoring += k.missesRestoring;
    char row[256];
    char restore[32] = "";
    if (k.restoredMs >= 0)
      std::snprintf(restore, sizeof restore, "%.1f", k.restoredMs - k.acceptMs);
    // The restore_ms column stays empty for a cycle that was not restored.
    std::snprintf(row, sizeof row, "%s,%s,%zu,%.0f,%.0f,%.1f,%s,%d,%d,%d", kind.c_str(),
                  load.c_str(), c + 1, k.phaseMs, o.downMs, k.acceptMs - k.killMs, restore,
                  k.failsOutage, k.failsRestoring, k.missesRestoring);
    csvRows.push_back(row);
  }
  const std::string section = "restore time, " + kind + ", " + load + " process (" +
                              std::to_string(o.restoreRegs) + " registrations)";
  // Cycles that were not restored are left out of the median and the maximum and reported as a
  // count in the note.
  const int lost = o.cycles - static_cast<int>(times.size());
  report.Add(section, "median", Median(times), "ms", "from the restarted server accepting");
  report.Add(section, "maximum", Max(times), "ms",
             std::to_string(times.size()) + " cycles restored" +
                 (lost > 0 ? ", " + std::to_string(lost) + " not within the timeout" : ""));
  if (load == "busy") {
    report.Add(section, "calls made", static_cast<double>(log.calls), "",
               std::to_string(o.busyThreads) + " callers, lookups of its own names");
    report.Add(
        section, "failed calls while restoring", failsRestoring, "",
        "after the server accepted again; codes " + CodeCounts(FailuresRestoring(log, cycles)));
    report.Add(section, "lookups that missed while restoring", missesRestoring, "",
               "own name not bound yet");
    report.Add(section, "failed calls while the server was down", failsOutage, "");
    report.Add(section, "longest call", log.maxMs, "ms",
               "call timeout " + std::to_string(s.callTimeoutMs) + " ms");
  }
}

}  // namespace

// Every server kind is run with every load, in the order given. The rows of all series go into one
// CSV, written only after every series has run.
void RunRestore(const Options& o, Report& report) {
  const Settings s = ReadSettings(o);
  std::vector<std::string> rows;
  for (const std::string& kind : o.servers) {
    for (const std::string& load : o.loads) RunSeries(o, s, kind, load, report, rows);
  }
  WriteCsv(o.outDir + "/restore_cycles.csv",
           "server,load,cycle,phase_ms,down_ms,accept_after_kill_ms,restore_ms,"
           "failed_calls_outage,failed_calls_restoring,missed_lookups_restoring",
           rows);
}

}  // namespace nsrestore
