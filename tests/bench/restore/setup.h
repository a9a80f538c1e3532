// What every measurement needs to start: the library settings in force
// (read from the environment as the clients will), the name server of a
// kind with the key a client uses for it, and the driver's ORB.
#ifndef NSRESTORE_SETUP_H
#define NSRESTORE_SETUP_H

#include <memory>
#include <string>

#include "nstest/servers.h"
#include "options.h"
#include "report.h"

namespace nsrestore {

struct Settings {
  long callTimeoutMs;    // NSCLIENT_CALL_TIMEOUT_MS, default 10000
  long checkIntervalMs;  // NSCLIENT_CHECK_INTERVAL_MS, default 60000
  double restoreTimeoutMs;
};
Settings ReadSettings(const Options& options);

// A started name server: "nsserver" (with its statistics file at
// `statsFile` when not empty, a line every 100 ms) or "omninames".
std::unique_ptr<nstest::NameServer> StartServer(const std::string& kind,
                                                const std::string& statsFile);
// The server key of a client: for nsserver by `keyForm`, for omniNames
// always iiop://127.0.0.1:PORT/NameService.
std::string ClientKey(const std::string& kind, const std::string& keyForm, int port);

void RunRestore(const Options& options, Report& report);
void RunStorm(const Options& options, Report& report);
void RunCost(const Options& options, Report& report);

}  // namespace nsrestore

#endif
