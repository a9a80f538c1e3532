// Command line of nsserver: what it listens on, what it advertises, the
// cluster it belongs to, its TLS endpoint and certificates, the rights
// policy, the limits of its binding iterators and where it
// reports the calls it served.
#ifndef NSSERVER_OPTIONS_H
#define NSSERVER_OPTIONS_H

#include <string>
#include <vector>

struct ServerOptions {
  int port = 6400;                   // 0: a free port, chosen at start
  std::string host = "localhost";    // advertised in entries and IORs
  std::string listen = "127.0.0.1";  // address the server accepts on
  std::string cluster;               // empty: a standalone server
  std::vector<std::string> members;  // other cluster members, "host:port"
  std::string iorFile;               // where to write the root context IOR
  std::string readyFile;             // where to write the port once ready
  unsigned maxIterators = 1000;      // live binding iterators at most
  unsigned iteratorIdleSeconds = 600;
  std::string statsFile;             // where to append call counters; empty: none
  unsigned statsIntervalMs = 1000;   // time between two lines of the stats file
  std::vector<std::string> orbArgs;  // -ORB... options passed to the ORB
  // TLS through omniORB's SSL transport: with `tls` the port serves
  // giop:ssl, and a plain IIOP endpoint exists only on `plainPort`.
  bool tls = false;
  std::string tlsCa;               // CA certificates (PEM) clients are checked against
  std::string tlsCert;             // the server's certificate (PEM)
  std::string tlsKey;              // its private key (PEM); empty: in the certificate file
  bool requireClientCert = false;  // refuse clients without a certificate of the CA
  int plainPort = 0;               // 0: no plain endpoint beside the TLS one
  std::string policyFile;          // rights by identity (JSON); empty: open server
  bool help = false;
};

// Parses argv; false with a message in `error` on a bad command line.
bool ParseOptions(int argc, const char* const* argv, ServerOptions& options, std::string& error);

// Usage text for --help and command line errors.
std::string UsageText();

#endif
