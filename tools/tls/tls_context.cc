// omniORB's SSL context, with the certificate and the private key read
// from their own files (omniORB alone reads both from one file and loads
// the key only when a pass phrase is set), and without either for a
// client that has no certificate.
#include "tls_context.h"

#include <omniORB4/CORBA.h>
#include <omniORB4/sslContext.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// omniORB keeps the CA file's name as a pointer: the files live as long
// as the process.
TlsFiles& Installed() {
  static TlsFiles files;
  return files;
}

class FilesContext : public sslContext {
 public:
  explicit FilesContext(const TlsFiles& files)
      : sslContext(files.ca.c_str(), nullptr, nullptr), m_files(files) {}

 protected:
  void set_certificate() override {
    if (m_files.cert.empty()) return;
    if (SSL_CTX_use_certificate_chain_file(get_SSL_CTX(), m_files.cert.c_str()) != 1)
      throw CORBA::INITIALIZE(0, CORBA::COMPLETED_NO);
  }
  void set_privatekey() override {
    if (m_files.cert.empty()) return;
    const std::string& key = m_files.key.empty() ? m_files.cert : m_files.key;
    // OpenSSL's default pass phrase callback takes the user data as the
    // pass phrase; an unencrypted key never asks.
    SSL_CTX_set_default_passwd_cb_userdata(get_SSL_CTX(),
                                           const_cast<char*>(m_files.password.c_str()));
    if (SSL_CTX_use_PrivateKey_file(get_SSL_CTX(), key.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(get_SSL_CTX()) != 1)
      throw CORBA::INITIALIZE(0, CORBA::COMPLETED_NO);
  }
  int set_verify_mode() override {
    return SSL_VERIFY_PEER | (m_files.requirePeerCert ? SSL_VERIFY_FAIL_IF_NO_PEER_CERT : 0);
  }

 private:
  const TlsFiles& m_files;
};

bool Readable(const std::string& path, const char* what, std::string& error) {
  if (access(path.c_str(), R_OK) == 0) return true;
  error = std::string("cannot read the ") + what + " file " + path;
  return false;
}

}  // namespace

bool InstallTlsContext(const TlsFiles& files, std::string& error) {
  if (files.ca.empty()) {
    error = "TLS needs a CA file";
    return false;
  }
  if (!Readable(files.ca, "CA", error)) return false;
  if (!files.cert.empty() && !Readable(files.cert, "certificate", error)) return false;
  if (!files.key.empty() && !Readable(files.key, "key", error)) return false;
  if (files.cert.empty() && !files.key.empty()) {
    error = "a key file needs its certificate file";
    return false;
  }
  Installed() = files;
  // The context lives as long as the process, as omniORB's own does.
  sslContext::singleton = new FilesContext(Installed());
  return true;
}

namespace {

// omniORB's log lines, but for the one that says the SSL transport is off
// in a program that did not ask for it.
void LogWithoutTlsNotice(const char* line) {
  if (std::strstr(line, "SSL transport disabled") != nullptr) return;
  std::fputs(line, stderr);
}

}  // namespace

void QuietWithoutTls() { omniORB::setLogFunction(LogWithoutTlsNotice); }
