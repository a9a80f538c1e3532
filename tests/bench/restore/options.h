// The driver's command line: which measurements to run and their counts.
// Every library setting stays the library's default unless the
// environment sets it (NSCLIENT_CHECK_INTERVAL_MS...), which the client
// processes inherit.
#ifndef NSRESTORE_OPTIONS_H
#define NSRESTORE_OPTIONS_H

#include <string>
#include <vector>

namespace nsrestore {

struct Options {
  bool restore = false, storm = false, cost = false;  // none given: all three
  std::string outDir = "bench-results";
  std::string keyForm = "factory";  // nsserver key: "factory" (host:port) or "iiop"

  // Restore time.
  int cycles = 10;
  int restoreRegs = 20;
  int busyThreads = 4;
  int busyCallMs = 20;
  std::vector<std::string> servers = {"nsserver", "omninames"};
  std::vector<std::string> loads = {"idle", "busy"};
  double phaseMs = 1000;  // random wait in [0, phase] between a restore and the next kill
  double downMs = 1000;   // time the server stays down
  double pollMs = 10;

  // Storm.
  int procs = 100;
  int regs = 200;
  int stormCallMs = 1000;
  double settleMs = 2000;
  double stormPollMs = 100;

  // Cost.
  int costRegs = 20;
  double costWindowS = 60;

  double timeoutS = 0;  // per restore; 0: two check intervals and 30 s
};

// Parses the driver's arguments (after the program name); false on an
// unknown argument, with the reason in `error`.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);
std::string UsageText();

}  // namespace nsrestore

#endif
