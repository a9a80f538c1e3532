// Certificates for TLS tests, made with the openssl command at test time
// in a private temporary directory: a CA, a server certificate, client
// certificates by common name, a certificate of another CA and an expired
// one. Keys are unencrypted EC keys (quick to make).
#ifndef NSTEST_PKI_H
#define NSTEST_PKI_H

#include <string>
#include <vector>

namespace nstest {

struct CertFiles {
  std::string cert;  // PEM certificate
  std::string key;   // PEM private key
};

class TestPki {
 public:
  // Makes the CA, the server certificate (common name "nsserver") and one
  // client certificate per name; throws std::runtime_error on failure.
  explicit TestPki(const std::vector<std::string>& clients);
  ~TestPki();
  TestPki(const TestPki&) = delete;
  TestPki& operator=(const TestPki&) = delete;

  const std::string& dir() const { return m_dir; }
  std::string CaFile() const { return m_dir + "/ca.pem"; }
  CertFiles Server() const { return Files("nsserver"); }
  CertFiles Client(const std::string& name) const { return Files(name); }
  // Common name `name`, signed by a CA that the server does not trust.
  CertFiles Stranger(const std::string& name);
  // Common name `name`, signed by the CA, valid only in January 2020.
  CertFiles Expired(const std::string& name);

  // nsserver's TLS options for this CA and the server certificate.
  std::vector<std::string> ServerArgs(bool requireClientCert) const;
  // nsctl's TLS options for a client (no certificate: `files` empty).
  std::vector<std::string> NsctlArgs(const CertFiles& files) const;

  // Writes `text` to a file of the directory; returns its path.
  std::string WriteFile(const std::string& name, const std::string& text) const;

 private:
  CertFiles Files(const std::string& name) const;
  void Openssl(const std::vector<std::string>& args) const;
  // A key and a signing request for common name `cn`, as <base>.key/.csr.
  void Request(const std::string& base, const std::string& cn) const;
  void SignBy(const std::string& ca, const std::string& base) const;

  std::string m_dir;
  std::string m_openssl;
};

}  // namespace nstest

#endif
