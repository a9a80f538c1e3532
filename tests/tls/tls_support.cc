// The certificates, the TLS test ORB and the shared helpers.
#include "tls_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "../nsctl/nsctl_runner.h"
#include "tls_context.h"

namespace tlstest {

namespace {

// Makes the certificates and gives the test ORB alpha's certificate before
// any test starts the ORB; the library reaches factories over TLS.
class TlsEnvironment : public ::testing::Environment {
 public:
  // gtest runs SetUp once, before the first test. A failed InstallTlsContext marks the environment
  // as failed. The overwrite flag 1 on setenv forces TLS on even when the caller's environment set
  // NSCLIENT_TLS otherwise.
  void SetUp() override {
    TlsFiles files;
    files.ca = Pki().CaFile();
    files.cert = Pki().Client("alpha").cert;
    files.key = Pki().Client("alpha").key;
    std::string error;
    ASSERT_TRUE(InstallTlsContext(files, error)) << error;
    setenv("NSCLIENT_TLS", "1", 1);
  }
};
::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new TlsEnvironment);

}  // namespace

// A function-local static: the CA and the certificates of alpha, beta and admin are made on the
// first call and shared by every test in the process.
nstest::TestPki& Pki() {
  static nstest::TestPki pki({"alpha", "beta", "admin"});
  return pki;
}

nstest::NsServer::Options ServerOptions(const std::string& errorFile) {
  nstest::NsServer::Options o;
  o.tls = true;
  o.extraArgs = Pki().ServerArgs(true);
  // Static, so the policy file is written once, on the first call; later servers reuse the same
  // path.
  static const std::string policy = Pki().WriteFile("policy.json", kPolicy);
  o.extraArgs.insert(o.extraArgs.end(), {"--policy", policy});
  o.errorFile = errorFile;
  return o;
}

// The identity's TLS arguments come first, then "--server" aimed at the server's port on loopback.
std::vector<std::string> As(const std::string& identity, const nstest::NsServer& server) {
  std::vector<std::string> args = Pki().NsctlArgs(Pki().Client(identity));
  args.insert(args.end(), {"--server", "127.0.0.1:" + std::to_string(server.port())});
  return args;
}

std::string Snapshot(const nstest::NsServer& server) {
  std::vector<std::string> args = As("admin", server);
  args.insert(args.end(), {"--json", "list"});
  // EXPECT rather than ASSERT, so the listing is still returned and the calling test goes on.
  const nsctltest::Result listed = nsctltest::RunNsctl(args);
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  return listed.out;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tlstest
