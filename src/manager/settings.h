// Operator settings of a handle, read from the environment once when the
// handle is initialised: the background check interval, the probe
// interval, the connection verification period, the timeout of every
// remote call and whether factories are reached over TLS.
#ifndef NSCLIENT_MANAGER_SETTINGS_H
#define NSCLIENT_MANAGER_SETTINGS_H

#include <cstdint>
#include <string>

#include "nsclient.h"

struct ClientSettings {
  // NSCLIENT_CHECK_INTERVAL_MS: sleep between two background cycles.
  uint32_t checkIntervalMs = 60000;
  // NSCLIENT_VERIFY_INTERVAL_MS: least time between two verifications of
  // the server or cluster reached.
  uint32_t verifyIntervalMs = 300000;
  // NSCLIENT_PROBE_INTERVAL_MS: time between two probes of the background
  // thread, each one remote call that checks one registration; 0: none.
  uint32_t probeIntervalMs = 1000;
  // NSCLIENT_CALL_TIMEOUT_MS: longest wait for one exported call on the
  // name server; 0 means no limit.
  uint32_t callTimeoutMs = 10000;
  // NSCLIENT_TLS=1: server and cluster keys reach factories over TLS
  // (corbaloc:ssliop:); the caller's ORB must carry omniORB's SSL
  // transport and its certificates. References given as IORs carry their
  // own profiles either way.
  bool tls = false;
  // NSCLIENT_CLUSTER_CACHE: the cluster cache file; empty: the default
  // place (clustercache.h).
  std::string clusterCachePath;
  // NSCLIENT_TRACE as given in the options (-1: as the environment says).
  int traceLevel = -1;
  bool backgroundThread = true;

  // The defaults, overridden by each variable that holds a decimal number
  // in range. A malformed or out-of-range value keeps the default and is
  // traced.
  static ClientSettings FromEnvironment();
  // The fields set in `options` (NS_OPTION_UNSET: not set), the
  // environment for the others. False, with the reason in `why`, when a
  // set field is out of its range or the record's size is not one this
  // library can read.
  static bool FromOptions(const NSOptions& options, ClientSettings& settings, std::string& why);
  // An options record of this version with every field unset.
  static NSOptions UnsetOptions();
};

#endif
