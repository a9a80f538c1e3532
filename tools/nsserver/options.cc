// Parsing of the nsserver command line.
#include "options.h"

#include "decimal.h"

namespace {

// Text that ParseDecimal refuses fails, as does any value above max. The bound is inclusive, so
// 65535 passes as a port.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value) {
  return ParseDecimal(text, value) && value <= max;
}

// "host:port" with a non-empty host and a port in 1..65535.
bool IsHostPort(const std::string& text) {
  // rfind takes the last colon, so the port is what follows it. For example, "db:7000" gives host
  // db and port 7000, while ":7000" fails for its empty host and "db:0" for its zero port.
  size_t colon = text.rfind(':');
  unsigned long port = 0;
  return colon != std::string::npos && colon > 0 &&
         ParseNumber(text.substr(colon + 1), 65535, port) && port > 0;
}

// The TLS options belong together: --tls needs a CA and a certificate,
// and the others mean nothing without it.
bool CheckTls(const ServerOptions& o, std::string& error) {
  // Without --tls, any TLS-only option that is set is an error, and that includes a non-zero plain
  // port.
  if (!o.tls) {
    if (!o.tlsCa.empty() || !o.tlsCert.empty() || !o.tlsKey.empty() || o.requireClientCert ||
        o.plainPort != 0) {
      error = "--tls-ca, --tls-cert, --tls-key, --require-client-cert and --plain-port need --tls";
      return false;
    }
    return true;
  }
  if (o.tlsCa.empty() || o.tlsCert.empty()) {
    error = "--tls needs --tls-ca and --tls-cert";
    return false;
  }
  // When the plain port is left at 0 there is no clash, because --plain-port 0 is already refused
  // during parsing.
  if (o.plainPort != 0 && o.plainPort == o.port) {
    error = "--plain-port must differ from --port";
    return false;
  }
  return true;
}

}  // namespace

std::string UsageText() {
  return "usage: nsserver [options] [-ORB<option> <value>...]\n"
         "  --port PORT          port to listen on (default 6400; 0: a free port, shown\n"
         "                       in the ready line)\n"
         "  --host NAME          host name advertised in object references and in the\n"
         "                       server's own factory entry (default localhost)\n"
         "  --listen ADDR        address to accept connections on (default 127.0.0.1)\n"
         "  --cluster NAME       register as a member of cluster NAME\n"
         "  --member HOST:PORT   another member of the cluster (repeatable)\n"
         "  --ior-file PATH      write the root naming context's IOR to PATH\n"
         "  --ready-file PATH    once ready, write the port (and a newline) to PATH\n"
         "  --max-iterators N    live binding iterators kept at most (default 1000)\n"
         "  --iterator-idle-seconds N\n"
         "                       drop binding iterators unused this long (default 600)\n"
         "  --stats-file PATH    append a line of call counters (connections accepted,\n"
         "                       requests by operation, exceptions sent) to PATH every\n"
         "                       interval and when the server stops\n"
         "  --stats-interval-ms N\n"
         "                       time between two lines of the stats file (default 1000)\n"
         "  --tls                serve the port over TLS (omniORB's SSL transport, giop:ssl)\n"
         "  --tls-ca FILE        CA certificates (PEM) that client certificates must chain to\n"
         "  --tls-cert FILE      the server's certificate (PEM)\n"
         "  --tls-key FILE       the server's private key (PEM; default: in --tls-cert);\n"
         "                       its pass phrase, if any, is read from the environment\n"
         "                       variable NSSERVER_TLS_KEY_PASSWORD\n"
         "  --require-client-cert\n"
         "                       refuse TLS clients without a certificate of the CA\n"
         "  --plain-port PORT    with --tls, also serve plain IIOP on PORT\n"
         "  --policy FILE        rights of each client identity (JSON); without it every\n"
         "                       client may read and write, and killServer and changes\n"
         "                       below TEV/Platform/Registry are accepted from loopback only\n"
         "  --help               show this text\n"
         "The root context is corbaloc:iiop:1.2@HOST:PORT/NameService. All bindings live\n"
         "in memory and are lost when the server stops.\n";
}

// Arguments are applied in order, so a repeated option keeps its last value, except --member,
// which accumulates. The TLS combination is checked only after every argument has been read.
bool ParseOptions(int argc, const char* const* argv, ServerOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasInlineValue = false;
    // Only arguments starting with -- may carry an inline value after '='. For example,
    // --port=7000 splits into --port and 7000. A flag such as --tls=1 just ignores its value.
    if (arg.rfind("--", 0) == 0) {
      size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasInlineValue = true;
      }
    }
    // Consumes the next argument unless an inline value was given. An empty inline value, as in
    // --host=, still counts as given; for name and path options, the emptiness check below rejects
    // it.
    auto takeValue = [&]() -> bool {
      if (hasInlineValue) return true;
      if (i + 1 >= argc) {
        error = "option " + arg + " needs a value";
        return false;
      }
      value = argv[++i];
      return true;
    };
    unsigned long number = 0;
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--tls") {
      options.tls = true;
    } else if (arg == "--require-client-cert") {
      options.requireClientCert = true;
    } else if (arg == "--port" || arg == "--plain-port") {
      if (!takeValue()) return false;
      // --port accepts 0, which means a free port, but --plain-port does not.
      if (!ParseNumber(value, 65535, number) || (number == 0 && arg == "--plain-port")) {
        error = "bad port: " + value;
        return false;
      }
      (arg == "--port" ? options.port : options.plainPort) = static_cast<int>(number);
    } else if (arg == "--host" || arg == "--listen" || arg == "--cluster" || arg == "--ior-file" ||
               arg == "--ready-file" || arg == "--stats-file" || arg == "--tls-ca" ||
               arg == "--tls-cert" || arg == "--tls-key" || arg == "--policy") {
      if (!takeValue()) return false;
      if (value.empty()) {
        error = "option " + arg + " needs a non-empty value";
        return false;
      }
      if (arg == "--host") options.host = value;
      if (arg == "--listen") options.listen = value;
      if (arg == "--cluster") options.cluster = value;
      if (arg == "--ior-file") options.iorFile = value;
      if (arg == "--ready-file") options.readyFile = value;
      if (arg == "--stats-file") options.statsFile = value;
      if (arg == "--tls-ca") options.tlsCa = value;
      if (arg == "--tls-cert") options.tlsCert = value;
      if (arg == "--tls-key") options.tlsKey = value;
      if (arg == "--policy") options.policyFile = value;
    } else if (arg == "--member") {
      if (!takeValue()) return false;
      if (!IsHostPort(value)) {
        error = "bad member (want HOST:PORT): " + value;
        return false;
      }
      options.members.push_back(value);
    } else if (arg == "--max-iterators" || arg == "--iterator-idle-seconds" ||
               arg == "--stats-interval-ms") {
      if (!takeValue()) return false;
      // All three counts must lie in 1..100000000, so zero is refused.
      if (!ParseNumber(value, 100000000, number) || number == 0) {
        error = "bad value for " + arg + ": " + value;
        return false;
      }
      if (arg == "--max-iterators") options.maxIterators = static_cast<unsigned>(number);
      if (arg == "--iterator-idle-seconds")
        options.iteratorIdleSeconds = static_cast<unsigned>(number);
      if (arg == "--stats-interval-ms") options.statsIntervalMs = static_cast<unsigned>(number);
    } else if (arg.rfind("-ORB", 0) == 0) {
      options.orbArgs.push_back(arg);
      if (i + 1 < argc) options.orbArgs.push_back(argv[++i]);
    } else {
      error = "unknown argument: " + arg;
      return false;
    }
  }
  // The last check runs only when every argument has parsed, and its error message is the one
  // reported.
  return CheckTls(options, error);
}
