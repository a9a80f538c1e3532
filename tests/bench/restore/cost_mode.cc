// Cost: the remote calls one idle handle with registrations makes, counted
// by nsserver over a window and scaled to a minute. Nothing else talks to
// the server meanwhile, so every request counted is the handle's.
#include <cstdio>
#include <stdexcept>

#include "fleet.h"
#include "server_stats.h"
#include "setup.h"

namespace nsrestore {

void RunCost(const Options& o, Report& report) {
  const Settings s = ReadSettings(o);
  const std::string statsPath = o.outDir + "/cost_nsserver_stats.log";
  std::remove(statsPath.c_str());
  std::unique_ptr<nstest::NameServer> server = StartServer("nsserver", statsPath);
  Fleet fleet;
  fleet.Add("Bench.Cost", {ClientKey("nsserver", o.keyForm, server->port()), o.costRegs, 0, 1000});
  fleet.WaitReady(120000);
  SleepMs(2000);  // the registrations' own calls are over
  std::printf("cost: counting for %.0f s\n", o.costWindowS);
  std::fflush(stdout);
  const long pid = static_cast<long>(server->pid());
  const double fromMs = NowMs();
  SleepMs(o.costWindowS * 1000);
  const double toMs = NowMs();
  SleepMs(300);  // the server's next statistics line
  ServerStats stats(statsPath);
  stats.Refresh();
  const StatsSample* a = stats.At(pid, fromMs);
  const StatsSample* b = stats.At(pid, toMs);
  fleet.Stop(static_cast<double>(s.callTimeoutMs) + 5000);
  if (a == nullptr || b == nullptr) throw std::runtime_error("no statistics from nsserver");

  const double perMinute = 60000.0 / (b->monoMs - a->monoMs);
  const std::string section = "cost: one idle handle with " + std::to_string(o.costRegs) +
                              " registrations (" + std::to_string(static_cast<int>(o.costWindowS)) +
                              " s window, check interval " + std::to_string(s.checkIntervalMs) +
                              " ms)";
  report.Add(section, "remote calls per minute",
             (b->Get("requests") - a->Get("requests")) * perMinute, "/min",
             "counted by nsserver, scaled from the window");
  report.Add(section, "connections accepted per minute",
             (b->Get("accepts") - a->Get("accepts")) * perMinute, "/min");
  std::vector<std::string> rows;
  for (const auto& [key, value] : b->counters) {
    const double delta = value - a->Get(key);
    if (key == "mono_ms" || key == "pid" || key == "up_ms" || key == "final") continue;
    rows.push_back(key + "," + std::to_string(delta) + "," + std::to_string(delta * perMinute));
    if (delta > 0 && key != "requests" && key != "accepts") {
      report.Add(section, "  " + key, delta * perMinute, "/min");
    }
  }
  WriteCsv(o.outDir + "/cost.csv", "counter,in_window,per_minute", rows);
}

}  // namespace nsrestore
