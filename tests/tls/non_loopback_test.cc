// A plain nsserver without a policy stays open, but accepts killServer and
// changes of the server registry only from loopback peers. The peer that
// is not on loopback lives in a network namespace the test makes: only
// its loopback interface, up, with the documentation address 192.0.2.1
// added to it, so nothing leaves the namespace. Skipped where the test may
// not create a namespace (not root).
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "nstest/child_process.h"
#include "nstest/servers.h"
#include "tls_support.h"

namespace {

// The steps inside the namespace; each result is one "name=value" line.
constexpr char kScript[] = R"(
set -u
ip link set lo up && ip addr add 192.0.2.1/32 dev lo || exit 90
export NSCLIENT_TLS=0
"$BIN/nsserver" --port "$PORT" --listen 0.0.0.0 --host 192.0.2.1 >"$DIR/out" 2>"$DIR/err" &
server=$!
tries=0
until grep -q "ready" "$DIR/out"; do
  tries=$((tries + 1)); [ "$tries" -gt 1200 ] && { kill "$server"; exit 91; }
  sleep 0.05
done
at="--server 192.0.2.1:$PORT"
"$BIN/nsctl" $at shutdown >/dev/null 2>"$DIR/shutdown.err"; echo "shutdown=$?"
"$BIN/nsctl" $at register TEV.Platform.Registry.Fake --context >/dev/null 2>&1; echo "registry=$?"
"$BIN/nsctl" $at register Apps.Open --context >/dev/null 2>&1; echo "open=$?"
kill -0 "$server" && echo "alive=1"
"$BIN/nsctl" $at --json list >"$DIR/list.json" 2>/dev/null; echo "list=$?"
kill "$server"; wait "$server"
exit 0
)";

std::map<std::string, std::string> Results(const std::string& output) {
  std::map<std::string, std::string> results;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) results[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return results;
}

TEST(NonLoopbackPeer, KillServerAndRegistryChangesAreRefusedWithoutTls) {
  const std::string unshare = "/usr/bin/unshare";
  if (nstest::RunProgram({unshare, "-n", "/bin/true"}).exitCode != 0)
    GTEST_SKIP() << "cannot create a network namespace here";
  const std::string dir = tlstest::Pki().dir();
  const nstest::ProgramResult run = nstest::RunProgram(
      {unshare, "-n", "/usr/bin/env", std::string("BIN=") + NSCLIENT_BIN_DIR, "DIR=" + dir,
       "PORT=" + std::to_string(nstest::FreeLoopbackPort()), "/bin/sh", "-c", kScript},
      std::chrono::seconds(120));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  auto results = Results(run.output);
  EXPECT_EQ(results["shutdown"], "1") << run.output;
  EXPECT_EQ(results["registry"], "1") << run.output;
  EXPECT_EQ(results["open"], "0") << run.output;  // the rest stays open
  EXPECT_EQ(results["alive"], "1") << run.output;
  EXPECT_EQ(results["list"], "0") << run.output;
  EXPECT_NE(tlstest::ReadText(dir + "/shutdown.err").find("error 31"), std::string::npos);
  const std::string log = tlstest::ReadText(dir + "/err");
  EXPECT_NE(log.find("refused killServer of the server for anonymous (giop:tcp:192.0.2.1:"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("of TEV/Platform/Registry/Fake for anonymous"), std::string::npos) << log;
  const std::string listed = tlstest::ReadText(dir + "/list.json");
  EXPECT_EQ(listed.find("Fake"), std::string::npos) << listed;
  EXPECT_NE(listed.find("Open"), std::string::npos) << listed;
}

}  // namespace
