// Reading nsctl's TLS settings and installing them.
#include "tls.h"

#include <cstdlib>
#include <string>

#include "errors.h"
#include "tls_context.h"

namespace nsctl {

namespace {

// A value from the command line wins. An environment variable that is set but empty leaves the
// field empty.
void FromEnvironment(std::string& field, const char* variable) {
  if (!field.empty()) return;
  const char* value = std::getenv(variable);
  if (value != nullptr) field = value;
}

}  // namespace

void SetUpTls(Invocation& inv) {
  FromEnvironment(inv.tlsCa, "NSCLIENT_TLS_CA");
  FromEnvironment(inv.tlsCert, "NSCLIENT_TLS_CERT");
  FromEnvironment(inv.tlsKey, "NSCLIENT_TLS_KEY");
  const char* flag = std::getenv("NSCLIENT_TLS");
  // Only exactly "1" turns TLS on. Any other value never turns off a --tls given on the command
  // line.
  if (flag != nullptr && std::string(flag) == "1") inv.tls = true;
  // Naming any file turns TLS on, so from then on a missing CA is a usage error.
  if (!inv.tlsCa.empty() || !inv.tlsCert.empty() || !inv.tlsKey.empty()) inv.tls = true;
  if (!inv.tls) {
    QuietWithoutTls();
    return;
  }
  if (inv.tlsCa.empty())
    throw UsageError("", "TLS needs the CA file (--tls-ca or NSCLIENT_TLS_CA)");
  TlsFiles files;
  files.ca = inv.tlsCa;
  files.cert = inv.tlsCert;
  files.key = inv.tlsKey;
  if (const char* password = std::getenv("NSCLIENT_TLS_KEY_PASSWORD")) files.password = password;
  std::string error;
  if (!InstallTlsContext(files, error)) throw UsageError("", error);
  // Set only after the context is installed; overwrites any earlier value of NSCLIENT_TLS.
  setenv("NSCLIENT_TLS", "1", 1);
}

}  // namespace nsctl
