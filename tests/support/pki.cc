// Making the test certificates with the openssl command.
#include "nstest/pki.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "nstest/child_process.h"

namespace nstest {

namespace {

// The smallest configuration "openssl ca" needs; it is used only to sign
// with dates of the test's choosing (OpenSSL 3.0's x509 command cannot).
constexpr char kCaConfig[] =
    "[ca]\n"
    "default_ca = test_ca\n"
    "[test_ca]\n"
    "database = index.txt\n"
    "new_certs_dir = .\n"
    "serial = serial\n"
    "certificate = ca.pem\n"
    "private_key = ca.key\n"
    "default_md = sha256\n"
    "policy = any\n"
    "[any]\n"
    "commonName = supplied\n";

}  // namespace

// After the nsserver pair, each name in clients becomes both the file base and the common name of
// a key and certificate signed by the test CA; an openssl failure throws from the first failing
// step.
TestPki::TestPki(const std::vector<std::string>& clients) : m_openssl(FindProgram("openssl")) {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/nstest-pki-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  m_dir = pattern;
  // The CA is self-signed with a P-256 key and valid for two days; ca.key and ca.pem are what
  // SignBy("ca", ...) reads.
  Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
           "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=nstest CA"});
  Request("nsserver", "nsserver");
  SignBy("ca", "nsserver");
  for (const std::string& name : clients) {
    Request(name, name);
    SignBy("ca", name);
  }
}

TestPki::~TestPki() {
  std::error_code ignored;
  std::filesystem::remove_all(m_dir, ignored);
}

// The shell gets the directory as $0 and openssl with its arguments as "$@", changes into the
// directory and execs openssl there; stderr is dropped, so a failure reports only the subcommand
// name.
void TestPki::Openssl(const std::vector<std::string>& args) const {
  // openssl writes into the current directory of its own: run it there.
  std::vector<std::string> argv = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\" 2>/dev/null", m_dir,
                                   m_openssl};
  argv.insert(argv.end(), args.begin(), args.end());
  const ProgramResult result = RunProgram(argv, std::chrono::seconds(60));
  if (result.exitCode != 0) throw std::runtime_error("openssl " + args[0] + " failed");
}

void TestPki::Request(const std::string& base, const std::string& cn) const {
  Openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
           base + ".key", "-out", base + ".csr", "-subj", "/CN=" + cn});
}

// -CAcreateserial creates the CA's serial file on first use, so signing works without preparing
// one.
void TestPki::SignBy(const std::string& ca, const std::string& base) const {
  Openssl({"x509", "-req", "-in", base + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
           "-CAcreateserial", "-out", base + ".pem", "-days", "2"});
}

CertFiles TestPki::Files(const std::string& base) const {
  return {m_dir + "/" + base + ".pem", m_dir + "/" + base + ".key"};
}

// Every call generates a new other-ca pair over the previous one, so the returned certificate
// chains to a CA that ServerArgs never passes to the server.
CertFiles TestPki::Stranger(const std::string& name) {
  Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
           "-keyout", "other-ca.key", "-out", "other-ca.pem", "-days", "2", "-subj",
           "/CN=another CA"});
  Request("stranger-" + name, name);
  SignBy("other-ca", "stranger-" + name);
  return Files("stranger-" + name);
}

CertFiles TestPki::Expired(const std::string& name) {
  // index.txt and serial are rewritten on each call, so openssl ca starts from an empty database
  // and serial 1000 every time and never sees an earlier certificate with the same subject.
  WriteFile("ca.cnf", kCaConfig);
  WriteFile("index.txt", "");
  WriteFile("serial", "1000\n");
  Request("expired-" + name, name);
  // Signed by the test CA with a validity window entirely in the past, so only its dates make it
  // unacceptable.
  Openssl({"ca", "-config", "ca.cnf", "-batch", "-notext", "-startdate", "20200101000000Z",
           "-enddate", "20200131000000Z", "-in", "expired-" + name + ".csr", "-out",
           "expired-" + name + ".pem"});
  return Files("expired-" + name);
}

std::vector<std::string> TestPki::ServerArgs(bool requireClientCert) const {
  std::vector<std::string> args = {"--tls",       "--tls-ca",  CaFile(),    "--tls-cert",
                                   Server().cert, "--tls-key", Server().key};
  if (requireClientCert) args.push_back("--require-client-cert");
  return args;
}

// An empty cert, as in a default CertFiles, yields a client that only verifies the server and
// presents no certificate of its own.
std::vector<std::string> TestPki::NsctlArgs(const CertFiles& files) const {
  std::vector<std::string> args = {"--tls-ca", CaFile()};
  if (!files.cert.empty())
    args.insert(args.end(), {"--tls-cert", files.cert, "--tls-key", files.key});
  return args;
}

std::string TestPki::WriteFile(const std::string& name, const std::string& text) const {
  const std::string path = m_dir + "/" + name;
  std::ofstream out(path);
  out << text;
  // flush returns the stream, whose failure state catches an open or write error; the returned
  // path lies under the PKI directory.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
  return path;
}

}  // namespace nstest
