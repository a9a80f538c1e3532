// Parsing the driver's command line. --quick sets small counts first, so
// that explicit counts given with it still win.
#include "options.h"

#include <cstdlib>
#include <sstream>

namespace nsrestore {
namespace {

// Splits on commas. Empty text gives no parts at all, and a trailing comma adds no empty part, but
// "a,,b" yields an empty middle part.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) parts.push_back(part);
  return parts;
}

// The whole text must parse as a number, so "12x" and "" fail; `min` is inclusive. strtod also
// accepts forms such as "1e3", which --cycles turns into 1000.
bool Number(const char* text, double min, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == 0 && value >= min;
}

}  // namespace

std::string UsageText() {
  return "usage: nsclient_restore [--restore] [--storm] [--cost] [options]\n"
         "Measures how fast a handle's registrations come back after the name server\n"
         "is killed -9 and restarted empty, with the library's default settings\n"
         "(set NSCLIENT_* in the environment to change them). Without a mode, all.\n"
         "  --restore            restore time of one process, idle and busy, over cycles\n"
         "  --storm              PROCS processes of REGS registrations, one restart\n"
         "  --cost               remote calls per minute of one idle handle\n"
         "  --quick              small counts: 3 cycles, 10x50 storm, 10 s cost window\n"
         "  --out DIR            CSV files go here (default bench-results)\n"
         "  --key-form F         nsserver reached by 'factory' (host:port, default) or\n"
         "                       'iiop' (iiop://host:port/NameService)\n"
         "  --cycles N           restore cycles per server and load (default 10)\n"
         "  --restore-regs N     registrations of the restore process (default 20)\n"
         "  --busy-threads N     caller threads of the busy process (default 4)\n"
         "  --busy-call-ms MS    pause of each busy caller between calls (default 20)\n"
         "  --servers LIST       nsserver,omninames (default both)\n"
         "  --loads LIST         idle,busy (default both)\n"
         "  --phase-ms MS        random wait, uniform in [0, MS], between a restore and\n"
         "                       the next kill (default 1000)\n"
         "  --down-ms MS         time the server stays down (default 1000)\n"
         "  --poll-ms MS         pause between two polls of the restore (default 10)\n"
         "  --procs N            storm processes (default 100)\n"
         "  --regs N             registrations per storm process (default 200)\n"
         "  --storm-call-ms MS   pause of each storm process's caller (default 1000)\n"
         "  --settle-ms MS       wait after the storm processes are ready (default 2000)\n"
         "  --storm-poll-ms MS   pause between two storm polls (default 100)\n"
         "  --cost-regs N        registrations of the cost handle (default 20)\n"
         "  --cost-window-s S    counting window, scaled to a minute (default 60)\n"
         "  --timeout-s S        give up one restore after S (default: two check\n"
         "                       intervals and 30 s)\n";
}

// The first pass applies --quick wherever it appears, so "--cycles 5 --quick" still runs 5 cycles:
// the second pass overwrites the quick count.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 0; i < argc; ++i) {
    if (std::string(argv[i]) == "--quick") {
      o.cycles = 3, o.procs = 10, o.regs = 50, o.costWindowS = 10;
    }
  }
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick") continue;
    if (a == "--restore") {
      o.restore = true;
      continue;
    }
    if (a == "--storm") {
      o.storm = true;
      continue;
    }
    if (a == "--cost") {
      o.cost = true;
      continue;
    }
    // Every argument other than the four flags takes a value, so a trailing option with no value
    // fails here with the same message as an unknown word.
    if (i + 1 >= argc) {
      error = "unknown argument or missing value: " + a;
      return false;
    }
    // The next word is taken as the value unconditionally; "--out --storm" sets the output
    // directory to "--storm" and does not enable the storm.
    const char* v = argv[++i];
    double n = 0;
    // `integer` truncates toward zero after the minimum check, so --cycles 2.7 gives 2. Both
    // helpers write only when the value is valid.
    auto integer = [&](int& field, double min) {
      if (!Number(v, min, n)) return false;
      field = static_cast<int>(n);
      return true;
    };
    auto real = [&](double& field, double min) {
      if (!Number(v, min, n)) return false;
      field = n;
      return true;
    };
    bool ok = true;
    if (a == "--out") {
      o.outDir = v;
    } else if (a == "--key-form") {
      o.keyForm = v;
      // The value is stored before it is checked, but a bad value makes the parse return false, so
      // the caller does not use the options.
      ok = o.keyForm == "factory" || o.keyForm == "iiop";
    } else if (a == "--servers") {
      o.servers = Split(v);
      // Once one entry is invalid, `ok` stays false; an empty list leaves `ok` true.
      for (const std::string& s : o.servers) ok = ok && (s == "nsserver" || s == "omninames");
    } else if (a == "--loads") {
      o.loads = Split(v);
      for (const std::string& l : o.loads) ok = ok && (l == "idle" || l == "busy");
    } else if (a == "--cycles") {
      ok = integer(o.cycles, 1);
    } else if (a == "--restore-regs") {
      ok = integer(o.restoreRegs, 1);
    } else if (a == "--busy-threads") {
      ok = integer(o.busyThreads, 1);
    } else if (a == "--busy-call-ms") {
      ok = integer(o.busyCallMs, 0);
    } else if (a == "--phase-ms") {
      ok = real(o.phaseMs, 0);
    } else if (a == "--down-ms") {
      ok = real(o.downMs, 0);
    } else if (a == "--poll-ms") {
      ok = real(o.pollMs, 0);
    } else if (a == "--procs") {
      ok = integer(o.procs, 1);
    } else if (a == "--regs") {
      ok = integer(o.regs, 1);
    } else if (a == "--storm-call-ms") {
      ok = integer(o.stormCallMs, 0);
    } else if (a == "--settle-ms") {
      ok = real(o.settleMs, 0);
    } else if (a == "--storm-poll-ms") {
      ok = real(o.stormPollMs, 0);
    } else if (a == "--cost-regs") {
      ok = integer(o.costRegs, 1);
    } else if (a == "--cost-window-s") {
      // The minimum of 1 means --timeout-s 0 is rejected, so the "0: derived timeout" default is
      // reached only by leaving the option out.
      ok = real(o.costWindowS, 1);
    } else if (a == "--timeout-s") {
      ok = real(o.timeoutS, 1);
    } else {
      error = "unknown argument: " + a;
      return false;
    }
    if (!ok) {
      error = "bad value for " + a + ": " + v;
      return false;
    }
  }
  // When no mode flag is given, all three modes run.
  if (!o.restore && !o.storm && !o.cost) o.restore = o.storm = o.cost = true;
  return true;
}

}  // namespace nsrestore
