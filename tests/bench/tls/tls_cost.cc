// nsclient_tls_cost: what TLS costs a client of nsserver, against plain
// IIOP in the same run: the time of one call (resolve) on an open
// connection, as a ratio of medians, and the time to connect (the first
// call on a new connection: TCP connect, for TLS the handshake, the
// forward from the short key and the call). Two nsserver processes of the
// same build serve side by side, one plain, one TLS only (a server that
// offers both hands out references with both profiles, and omniORB then
// prefers TLS, so one server cannot be measured both ways); rounds
// alternate the order of the transports.
#include <omniORB4/CORBA.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "nstest/orb.h"
#include "nstest/pki.h"
#include "nstest/servers.h"
#include "tls_context.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

CosNaming::NamingContext_ptr Root(const std::string& scheme, int port) {
  const std::string url =
      "corbaloc:" + scheme + ":1.2@127.0.0.1:" + std::to_string(port) + "/NameService";
  CORBA::Object_var object = nstest::TestOrb()->string_to_object(url.c_str());
  return CosNaming::NamingContext::_narrow(object.in());
}

// Microseconds per resolve, over `calls` calls.
double PerCall(CosNaming::NamingContext_ptr root, const CosNaming::Name& name, int calls) {
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i) CORBA::Object_var found = root->resolve(name);
  return Micros(Clock::now() - start) / calls;
}

// Microseconds of the first call on a new connection.
double FirstCall(const std::string& scheme, int port) {
  const auto start = Clock::now();
  CosNaming::NamingContext_var root = Root(scheme, port);  // _narrow: the first call
  return Micros(Clock::now() - start);
}

nstest::NsServer::Options TlsOptions(const nstest::TestPki& pki) {
  nstest::NsServer::Options o;
  o.tls = true;
  o.extraArgs = pki.ServerArgs(false);
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 20, calls = 500, connects = 15;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::printf("usage: nsclient_tls_cost [--rounds N] [--calls N] [--connects N]\n");
      return 0;
    }
    if (i + 1 < argc && arg == "--rounds")
      rounds = std::atoi(argv[++i]);
    else if (i + 1 < argc && arg == "--calls")
      calls = std::atoi(argv[++i]);
    else if (i + 1 < argc && arg == "--connects")
      connects = std::atoi(argv[++i]);
  }
  nstest::TestPki pki({"bench"});
  TlsFiles files{pki.CaFile(), pki.Client("bench").cert, pki.Client("bench").key, "", false};
  std::string error;
  if (!InstallTlsContext(files, error)) {
    std::fprintf(stderr, "nsclient_tls_cost: %s\n", error.c_str());
    return 1;
  }
  nstest::NsServer tlsServer(TlsOptions(pki));
  nstest::NsServer plainServer;
  CosNaming::NamingContext_var tls = Root("ssliop", tlsServer.port());
  CosNaming::NamingContext_var plain = Root("iiop", plainServer.port());
  const CosNaming::Name name = nstest::ParseName("Bench/Object.svc");
  CORBA::Object_var object = nstest::IdleObject();
  tls->rebind(name, object.in());  // nsserver creates "Bench" on the way
  plain->rebind(name, object.in());
  PerCall(tls, name, calls);  // warm both connections up
  PerCall(plain, name, calls);

  std::vector<double> tlsCall, plainCall;
  for (int r = 0; r < rounds; ++r) {
    if (r % 2 == 0) {
      tlsCall.push_back(PerCall(tls, name, calls));
      plainCall.push_back(PerCall(plain, name, calls));
    } else {
      plainCall.push_back(PerCall(plain, name, calls));
      tlsCall.push_back(PerCall(tls, name, calls));
    }
  }

  // New servers per sample: their connections are new to this ORB.
  std::vector<double> tlsConnect, plainConnect;
  for (int c = 0; c < connects; ++c) {
    nstest::NsServer freshTls(TlsOptions(pki));
    nstest::NsServer freshPlain;
    if (c % 2 == 0) {
      tlsConnect.push_back(FirstCall("ssliop", freshTls.port()));
      plainConnect.push_back(FirstCall("iiop", freshPlain.port()));
    } else {
      plainConnect.push_back(FirstCall("iiop", freshPlain.port()));
      tlsConnect.push_back(FirstCall("ssliop", freshTls.port()));
    }
  }

  const double tlsMedian = Median(tlsCall), plainMedian = Median(plainCall);
  std::printf("per call (resolve, open connection, median of %d rounds of %d calls):\n", rounds,
              calls);
  std::printf("  plain IIOP %8.1f us   TLS %8.1f us   ratio TLS/plain %.2f\n", plainMedian,
              tlsMedian, tlsMedian / plainMedian);
  std::printf("first call on a new connection (median of %d):\n", connects);
  std::printf("  plain IIOP %8.1f us   TLS %8.1f us   ratio TLS/plain %.2f\n", Median(plainConnect),
              Median(tlsConnect), Median(tlsConnect) / Median(plainConnect));
  return 0;
}
