// The TLS files of a program handed to omniORB's SSL transport before
// ORB_init: the CA certificates that peers are checked against, the
// program's own certificate and private key (none for a client without
// a certificate), the key's pass phrase, and how strictly the peer's
// certificate is asked for. Checking certificates is OpenSSL's work.
#ifndef NSCLIENT_TOOLS_TLS_CONTEXT_H
#define NSCLIENT_TOOLS_TLS_CONTEXT_H

#include <string>

struct TlsFiles {
  std::string ca;        // PEM file of CA certificates (required)
  std::string cert;      // PEM certificate (chain); empty: no certificate of our own
  std::string key;       // PEM private key; empty: in `cert`
  std::string password;  // pass phrase of the key; empty for an unencrypted key
  // A server asks clients for a certificate; with `requirePeerCert` it
  // refuses a client without one. A client always checks the server's.
  bool requirePeerCert = false;
};

// Installs the files as omniORB's SSL context; false with a message when
// a file cannot be read. Call once, before ORB_init. The ORB then also
// serves and reaches giop:ssl endpoints and corbaloc:ssliop: addresses.
bool InstallTlsContext(const TlsFiles& files, std::string& error);

// For a program that links the SSL transport but runs without TLS: omniORB
// then logs that the transport is disabled at every start, which says
// nothing here; this drops that one line from omniORB's log (the rest
// still goes to stderr). Call before ORB_init, instead of
// InstallTlsContext.
void QuietWithoutTls();

#endif
