// What the TLS tests share: the certificates of the test process (a CA,
// the server, and the clients alpha, beta and admin), made once; the test
// ORB, which carries omniORB's SSL transport with alpha's certificate; the
// rights policy of the tests; TLS servers with that policy; and the admin's
// view of a server, to show that a refused request changed nothing.
#ifndef NSCLIENT_TESTS_TLS_SUPPORT_H
#define NSCLIENT_TESTS_TLS_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "nstest/pki.h"
#include "nstest/servers.h"

namespace tlstest {

// alpha may write below Apps.Alpha, beta below Apps.Beta; both read.
// admin may do everything, killServer included.
constexpr char kPolicy[] = R"({"rules": [
  {"identity": "alpha", "read": true, "write": ["Apps.Alpha"]},
  {"identity": "beta", "read": true, "write": ["Apps.Beta"]},
  {"identity": "adm*", "read": true, "admin": true, "write": [""]}
]})";

nstest::TestPki& Pki();

// Options of a TLS nsserver with the test policy; client certificates
// required. Its refusal log goes to `errorFile` when given.
nstest::NsServer::Options ServerOptions(const std::string& errorFile = "");

// nsctl's arguments for an identity ("alpha", "beta", "admin") and the
// server's factory over TLS.
std::vector<std::string> As(const std::string& identity, const nstest::NsServer& server);

// The whole tree as the admin lists it (nsctl --json list); a test fails
// when the listing does.
std::string Snapshot(const nstest::NsServer& server);

// The text of a file ("" when it cannot be read).
std::string ReadText(const std::string& path);

}  // namespace tlstest

#endif
