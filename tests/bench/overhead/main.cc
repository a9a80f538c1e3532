// nsclient_overhead: the library's calls against the raw omniORB calls that
// do the same name-server work, side by side on one nsserver over
// loopback. Prints a table, writes CSV files for the table and the cost
// curve. Run by scripts/bench.sh, which starts and stops the server.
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
  unsigned rawTimeoutMs = 0;
};

void Usage() {
  std::printf(
      "usage: nsclient_overhead --port PORT [--csv FILE] [--curve FILE] [--ops N]\n"
      "         [--rounds N] [--scale N] [--stall N] [--phase-seconds S]\n"
      "         [--raw-timeout MS] [--churn N] [--churn-only] [--quick]\n"
      "Measures the nsclient calls against raw omniORB calls on nsserver at\n"
      "127.0.0.1:PORT. --quick runs small counts (a smoke run); --raw-timeout sets\n"
      "a call timeout on the raw root context as the library does on its own;\n"
      "--churn N registers and withdraws N names used once each (--churn-only: just that).\n");
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--help") return false;
    if (a == "--quick") {
      o.ops = 100, o.rounds = 4, o.bulkNames = 100, o.checkNames = 100, o.stallNames = 1000;
      o.scale = 3000, o.searchNames = 50, o.churn = 3000;
    } else if (a == "--port" && hasValue) {
      o.port = std::atoi(argv[++i]);
    } else if (a == "--csv" && hasValue) {
      o.csv = argv[++i];
    } else if (a == "--curve" && hasValue) {
      o.curveCsv = argv[++i];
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
      o.rawTimeoutMs = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (a == "--phase-seconds" && hasValue) {
      o.phaseSeconds = std::atof(argv[++i]);
    } else {
      return false;
    }
  }
  return o.port > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    Usage();
    return 2;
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
  // The library bounds every call on the name server with a timeout;
  // --raw-timeout gives the raw side the same, to tell that cost apart.
  if (o.rawTimeoutMs > 0) omniORB::setClientCallTimeout(env.root, o.rawTimeoutMs);
  env.object = nsbench::LocalObject();
  env.processId = std::to_string(static_cast<unsigned long>(getpid()));
  const char* node = std::getenv("QVNNODEAUTHID");
  env.nodeId = node != nullptr && *node != 0 ? node : "emptynodeid";

  nsbench::Report report;
  try {
    if (o.churnOnly) {
      std::printf("phase: churn of %zu names\n", o.churn);
      nsbench::RunChurn(env, o.churn, report);
      report.Print();
      return 0;
    }
    NSHandle handle = nsbench::OpenHandle(env);
    std::printf("phase: register / reregister / unregister (%zu each)\n", o.ops);
    std::fflush(stdout);
    nsbench::RunSingleOps(env, handle, o.ops, report);
    std::printf("phase: search\n");
    std::fflush(stdout);
    nsbench::RunSearch(env, handle, o.searchNames, o.rounds, report);
    NS_TermNameService(&handle);
    std::printf("phase: ReregisterAll\n");
    std::fflush(stdout);
    nsbench::RunReregisterAll(env, o.bulkNames, o.rounds, report);
    std::printf("phase: object check\n");
    std::fflush(stdout);
    nsbench::RunObjectCheck(env, o.checkNames, o.rounds, o.stallNames, report);
    std::printf("phase: %zu registrations\n", o.scale);
    std::fflush(stdout);
    nsbench::RunScale(env, o.scale, report);
    std::printf("phase: churn of %zu names\n", o.churn);
    std::fflush(stdout);
    nsbench::RunChurn(env, o.churn, report);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "nsclient_overhead: %s\n", e.what());
    report.Print();
    return 1;
  } catch (const CORBA::Exception& e) {
    std::fprintf(stderr, "nsclient_overhead: CORBA exception %s\n", e._name());
    report.Print();
    return 1;
  }
  report.Print();
  if (!report.WriteCsv(o.csv) || !report.WriteCurveCsv(o.curveCsv)) {
    std::fprintf(stderr, "nsclient_overhead: cannot write %s or %s\n", o.csv.c_str(),
                 o.curveCsv.c_str());
    return 1;
  }
  return 0;
}
