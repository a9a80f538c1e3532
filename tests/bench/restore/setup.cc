// Settings, servers and keys of the measurements.
#include "setup.h"

#include <algorithm>

#include "common.h"

namespace nsrestore {

Settings ReadSettings(const Options& options) {
  Settings s;
  s.callTimeoutMs = EnvMs("NSCLIENT_CALL_TIMEOUT_MS", 10000);
  // At least 10 ms, so a zero or negative setting cannot make the interval zero.
  s.checkIntervalMs = std::max(10L, EnvMs("NSCLIENT_CHECK_INTERVAL_MS", 60000));
  // Without a positive timeoutS, this is two check intervals plus 30 s, which is 150000 ms with
  // the default 60000.
  s.restoreTimeoutMs = options.timeoutS > 0 ? options.timeoutS * 1000
                                            : 2.0 * static_cast<double>(s.checkIntervalMs) + 30000;
  return s;
}

std::unique_ptr<nstest::NameServer> StartServer(const std::string& kind,
                                                const std::string& statsFile) {
  // statsFile is ignored for omniNames; nsserver gets statistics arguments only when a path is
  // given.
  if (kind == "omninames") return std::make_unique<nstest::OmniNames>();
  nstest::NsServer::Options o;
  if (!statsFile.empty()) o.extraArgs = {"--stats-file", statsFile, "--stats-interval-ms", "100"};
  return std::make_unique<nstest::NsServer>(o);
}

std::string ClientKey(const std::string& kind, const std::string& keyForm, int port) {
  const std::string hostPort = "127.0.0.1:" + std::to_string(port);
  if (kind == "nsserver" && keyForm == "factory") return hostPort;
  return "iiop://" + hostPort + "/NameService";
}

}  // namespace nsrestore
