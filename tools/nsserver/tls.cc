// TLS configuration of nsserver: its endpoints, and its certificate, key
// and CA handed to omniORB's SSL transport.
#include "tls.h"

#include <cstdlib>

#include "tls_context.h"

std::vector<std::string> EndpointArguments(const ServerOptions& o) {
  const std::string port = std::to_string(o.port);
  if (!o.tls) {
    return {"-ORBendPoint", "giop:tcp:" + o.listen + ":" + port, "-ORBendPointPublish",
            "giop:tcp:" + o.host + ":" + port};
  }
  std::vector<std::string> args = {"-ORBendPoint", "giop:ssl:" + o.listen + ":" + port};
  std::string publish = "giop:ssl:" + o.host + ":" + port;
  if (o.plainPort != 0) {
    const std::string plain = std::to_string(o.plainPort);
    args.insert(args.end(), {"-ORBendPoint", "giop:tcp:" + o.listen + ":" + plain});
    publish += ",giop:tcp:" + o.host + ":" + plain;
  }
  args.insert(args.end(), {"-ORBendPointPublish", publish});
  return args;
}

bool ConfigureTls(const ServerOptions& o, std::string& error) {
  if (!o.tls) {
    QuietWithoutTls();
    return true;
  }
  TlsFiles files;
  files.ca = o.tlsCa;
  files.cert = o.tlsCert;
  files.key = o.tlsKey;
  files.requirePeerCert = o.requireClientCert;
  if (const char* password = std::getenv(kKeyPasswordVariable)) {
    files.password = password;
    unsetenv(kKeyPasswordVariable);  // not passed on to anything the server starts
  }
  return InstallTlsContext(files, error);
}
