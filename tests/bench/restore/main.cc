// nsclient_restore: how fast a handle's registrations come back after the
// name server is killed -9 and restarted empty (restore time of one
// process, a storm of many processes) and what an idle handle costs the
// server. The driver starts its own name servers through the test harness
// and its client processes from its own executable ("client" mode).
// Run by scripts/bench_restore.sh.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "client.h"
#include "options.h"
#include "report.h"
#include "setup.h"

namespace {

int ClientMain(int argc, char** argv) {
  nsrestore::ClientOptions o;
  for (int i = 0; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const char* v = argv[i + 1];
    if (a == "--key")
      o.key = v;
    else if (a == "--context")
      o.context = v;
    else if (a == "--regs")
      o.regs = std::atoi(v);
    else if (a == "--threads")
      o.threads = std::atoi(v);
    else if (a == "--call-ms")
      o.callMs = std::atoi(v);
    else if (a == "--log")
      o.log = v;
    else
      return 2;
  }
  if (o.key.empty() || o.context.empty() || o.regs < 1 || o.log.empty()) return 2;
  try {
    return nsrestore::RunClient(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "client: %s\n", e.what());
  } catch (const CORBA::Exception& e) {
    std::fprintf(stderr, "client: CORBA exception %s\n", e._name());
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "client") == 0) return ClientMain(argc - 2, argv + 2);
  nsrestore::Options options;
  std::string error;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("%s", nsrestore::UsageText().c_str());
      return 0;
    }
  }
  if (!nsrestore::ParseOptions(argc - 1, argv + 1, options, error)) {
    std::fprintf(stderr, "nsclient_restore: %s\n%s", error.c_str(), nsrestore::UsageText().c_str());
    return 2;
  }
  mkdir(options.outDir.c_str(), 0755);
  nsrestore::Report report;
  int status = 0;
  try {
    if (options.cost) nsrestore::RunCost(options, report);
    if (options.restore) nsrestore::RunRestore(options, report);
    if (options.storm) nsrestore::RunStorm(options, report);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "nsclient_restore: %s\n", e.what());
    status = 1;
  } catch (const CORBA::Exception& e) {
    std::fprintf(stderr, "nsclient_restore: CORBA exception %s\n", e._name());
    status = 1;
  }
  report.Print();
  if (!report.WriteCsv(options.outDir + "/restore_bench.csv")) {
    std::fprintf(stderr, "nsclient_restore: cannot write %s/restore_bench.csv\n",
                 options.outDir.c_str());
    status = 1;
  }
  return status;
}
