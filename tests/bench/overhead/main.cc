// nsclient_overhead: the library's calls against the raw omniORB calls that
// do the same name-server work, side by side on one nsserver over
// loopback: the raw calls once with the library's call timeout on their
// references and once without a timeout. Every phase runs several times in
// one process; the table gives the median of the runs' medians with the
// lowest and highest run. Writes the table and CSV files for the rows, the
// figures and the cost curve. Run by scripts/bench.sh, which starts and
// stops the server.
#include <omniORB4/CORBA.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nstest/orb.h"
#include "rows.h"
#include "servant.h"

namespace {

struct Options {
  int port = 0;
  std::string csv = "bench.csv";
  std::string curveCsv = "bench_curve.csv";
  std::string figuresCsv = "bench_figures.csv";
  size_t ops = 2000;
  size_t searchNames = 300;
  size_t rounds = 20;
  size_t bulkNames = 1000;
  size_t checkNames = 1000;
  size_t stallNames = 10000;
  size_t scale = 100000;
  size_t churn = 100000;
  bool churnOnly = false;
  double phaseSeconds = 120;
  // The raw side's call timeout: the library's own unless given.
  long rawTimeoutMs = -1;
  size_t runs = 5;
  bool help = false;
  // --calls-only SIDE: just --ops registrations on one side (lib, raw or
  // plain), for counting system calls per call with strace -c.
  std::string callsOnly;
  std::string table;
};

void Usage() {
  std::printf(
      "usage: nsclient_overhead --port PORT [--csv FILE] [--figures FILE] [--curve FILE]\n"
      "         [--table FILE] [--runs N] [--ops N] [--rounds N] [--scale N] [--stall N]\n"
      "         [--phase-seconds S] [--raw-timeout MS] [--churn N] [--churn-only] [--quick]\n"
      "         [--calls-only lib|raw|plain]\n"
      "Measures the nsclient calls against raw omniORB calls on nsserver at\n"
      "127.0.0.1:PORT, each phase --runs times (default 5). The raw calls run with a\n"
      "call timeout on their references as the library sets on its own (--raw-timeout;\n"
      "default: NSCLIENT_CALL_TIMEOUT_MS, else 10000) and once more without one.\n"
      "--quick runs small counts (a smoke run); --churn N registers and withdraws N\n"
      "names used once each (--churn-only: just that). --calls-only SIDE makes --ops\n"
      "registrations on one side alone, for counting system calls (strace -c).\n");
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--help") {
      o.help = true;
      return false;
    }
    if (a == "--quick") {
      o.ops = 100, o.rounds = 4, o.bulkNames = 100, o.checkNames = 100, o.stallNames = 1000;
      o.scale = 3000, o.searchNames = 50, o.churn = 3000;
    } else if (a == "--port" && hasValue) {
      o.port = std::atoi(argv[++i]);
    } else if (a == "--csv" && hasValue) {
      o.csv = argv[++i];
    } else if (a == "--curve" && hasValue) {
      o.curveCsv = argv[++i];
    } else if (a == "--figures" && hasValue) {
      o.figuresCsv = argv[++i];
    } else if (a == "--table" && hasValue) {
      o.table = argv[++i];
    } else if (a == "--calls-only" && hasValue) {
      o.callsOnly = argv[++i];
    } else if (a == "--runs" && hasValue) {
      o.runs = std::strtoul(argv[++i], nullptr, 10);
    } else if (a == "--ops" && hasValue) {
      o.ops = std::strtoul(argv[++i], nullptr, 10);
    } else if (a == "--rounds" && hasValue) {
      o.rounds = std::strtoul(argv[++i], nullptr, 10);
    } else if (a == "--scale" && hasValue) {
      o.scale = std::strtoul(argv[++i], nullptr, 10);
    } else if (a == "--churn" && hasValue) {
      o.churn = std::strtoul(argv[++i], nullptr, 10);
    } else if (a == "--churn-only") {
      o.churnOnly = true;
    } else if (a == "--stall" && hasValue) {
      o.stallNames = std::strtoul(argv[++i], nullptr, 10);
    } else if (a == "--raw-timeout" && hasValue) {
      o.rawTimeoutMs = static_cast<long>(std::strtoul(argv[++i], nullptr, 10));
    } else if (a == "--phase-seconds" && hasValue) {
      o.phaseSeconds = std::atof(argv[++i]);
    } else {
      return false;
    }
  }
  return o.port > 0 && o.runs > 0;
}

// The library's call timeout as the handles of this process read it.
uint32_t LibraryCallTimeoutMs() {
  const char* text = std::getenv("NSCLIENT_CALL_TIMEOUT_MS");
  if (text == nullptr || *text == 0) return 10000;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  return *end == 0 ? static_cast<uint32_t>(value) : 10000;
}

// One run of every phase (or of the churn alone), its contexts tagged
// with the process id and the run's number so that runs do not meet on the
// server.
void RunOnce(nsbench::Env& env, const Options& o, size_t run, nsbench::Report& report) {
  env.tag = "_" + env.processId + "_" + std::to_string(run);
  auto phase = [&](const std::string& what) {
    std::printf("run %zu of %zu, phase: %s\n", run + 1, o.runs, what.c_str());
    std::fflush(stdout);
  };
  if (o.churnOnly) {
    phase("churn of " + std::to_string(o.churn) + " names");
    nsbench::RunChurn(env, o.churn, report);
    return;
  }
  NSHandle handle = nsbench::OpenHandle(env);
  phase("register / reregister / unregister (" + std::to_string(o.ops) + " each)");
  nsbench::RunSingleOps(env, handle, o.ops, report);
  phase("search");
  nsbench::RunSearch(env, handle, o.searchNames, o.rounds, report);
  NS_TermNameService(&handle);
  phase("ReregisterAll");
  nsbench::RunReregisterAll(env, o.bulkNames, o.rounds, report);
  phase("object check");
  nsbench::RunObjectCheck(env, o.checkNames, o.rounds, o.stallNames, report);
  phase(std::to_string(o.scale) + " registrations");
  nsbench::RunScale(env, o.scale, report);
  phase("churn of " + std::to_string(o.churn) + " names");
  nsbench::RunChurn(env, o.churn, report);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    Usage();
    return o.help ? 0 : 2;
  }
  nsbench::Env env;
  env.orb = nstest::TestOrb();
  env.phaseSeconds = o.phaseSeconds;
  const std::string port = std::to_string(o.port);
  const std::string key = "iiop://127.0.0.1:" + port + "/NameService";
  env.serverKey.assign(key.begin(), key.end());
  CORBA::Object_var rootObject =
      env.orb->string_to_object(("corbaloc:iiop:1.2@127.0.0.1:" + port + "/NameService").c_str());
  env.root = CosNaming::NamingContext::_narrow(rootObject);
  // A second reference of its own: omniORB keeps the timeout per reference.
  CORBA::Object_var plainObject =
      env.orb->string_to_object(("corbaloc:iiop:1.2@127.0.0.1:" + port + "/NameService").c_str());
  env.plainRoot = CosNaming::NamingContext::_narrow(plainObject);
  // The library bounds every call on the name server with its call
  // timeout; the raw side with the same timeout is the like-for-like one.
  env.rawTimeoutMs =
      o.rawTimeoutMs >= 0 ? static_cast<uint32_t>(o.rawTimeoutMs) : LibraryCallTimeoutMs();
  if (env.rawTimeoutMs > 0) omniORB::setClientCallTimeout(env.root, env.rawTimeoutMs);
  env.object = nsbench::LocalObject();
  env.processId = std::to_string(static_cast<unsigned long>(getpid()));
  const char* node = std::getenv("QVNNODEAUTHID");
  env.nodeId = node != nullptr && *node != 0 ? node : "emptynodeid";
  std::printf("raw side: call timeout %u ms (and a second raw side without one)\n",
              env.rawTimeoutMs);

  if (!o.callsOnly.empty()) {
    env.tag = "_calls_" + env.processId;
    return nsbench::RunCallsOnly(env, o.callsOnly, o.ops) ? 0 : 1;
  }

  nsbench::Summary summary;
  for (size_t run = 0; run < o.runs; ++run) {
    nsbench::Report report;
    try {
      RunOnce(env, o, run, report);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "nsclient_overhead: %s\n", e.what());
      return 1;
    } catch (const CORBA::Exception& e) {
      std::fprintf(stderr, "nsclient_overhead: CORBA exception %s\n", e._name());
      return 1;
    }
    summary.Add(report);
  }
  const std::string table = summary.Table();
  std::printf("\n%s", table.c_str());
  std::fflush(stdout);
  bool written = summary.WriteCsv(o.csv) && summary.WriteFiguresCsv(o.figuresCsv) &&
                 summary.WriteCurveCsv(o.curveCsv);
  if (written && !o.table.empty()) {
    FILE* out = std::fopen(o.table.c_str(), "w");
    written = out != nullptr && std::fputs(table.c_str(), out) >= 0;
    if (out != nullptr && std::fclose(out) != 0) written = false;
  }
  if (!written) {
    std::fprintf(stderr, "nsclient_overhead: cannot write the result files\n");
    return 1;
  }
  return 0;
}
