// On the wire: a capture on loopback, read with tshark's GIOP dissector,
// holds GIOP frames for a plain nsserver and none for a TLS one, whose
// connection carries only TLS records. Skipped where tshark is missing or
// may not capture (not root).
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "nstest/harness.h"
#include "tls_support.h"

namespace {

using std::chrono::milliseconds;

// Packets of `pcap` that `filter` selects.
size_t Count(const std::string& tshark, const std::string& pcap, int tlsPort,
             const std::string& filter) {
  const nstest::ProgramResult read =
      nstest::RunProgram({tshark, "-r", pcap, "-d", "tcp.port==" + std::to_string(tlsPort) + ",tls",
                          "-Y", filter, "-T", "fields", "-e", "frame.number"});
  EXPECT_EQ(read.exitCode, 0) << filter;
  size_t lines = 0;
  for (const char c : read.output) lines += c == '\n';
  return lines;
}

TEST(Capture, ATlsConnectionCarriesNoPlainGiop) {
  std::string tshark;
  try {
    tshark = nstest::FindProgram("tshark");
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "tshark is not installed";
  }
  nstest::NsServer tlsServer(tlstest::ServerOptions());
  nstest::NsServer plainServer;
  const std::string dir = tlstest::Pki().dir();
  const std::string pcap = dir + "/loopback.pcap", log = dir + "/tshark.log";
  const std::string filter = "tcp port " + std::to_string(tlsServer.port()) + " or tcp port " +
                             std::to_string(plainServer.port());
  // -P prints each packet (its number and ports) while writing the file:
  // the test sees when the capture runs and when it has seen everything.
  nstest::ChildProcess capture;
  capture.Spawn({tshark, "-i", "lo", "-f", filter, "-w", pcap, "-l", "-P", "-T", "fields", "-e",
                 "frame.number", "-e", "tcp.srcport"},
                false, log);
  const std::string plainPort = std::to_string(plainServer.port());
  CORBA::Object_var probe =
      nstest::WithCallTimeout(CORBA::Object_var(plainServer.Root()), milliseconds(5000));
  // Packets the capture printed that came from the plain server.
  auto seen = [&] {
    size_t n = 0;
    for (size_t at = tlstest::ReadText(log).find("\t" + plainPort + "\n"); at != std::string::npos;
         at = tlstest::ReadText(log).find("\t" + plainPort + "\n", at + 1))
      ++n;
    return n;
  };
  auto probeSeen = [&](size_t before) {
    return nstest::WaitFor(
        [&] {
          try {
            probe->_non_existent();
          } catch (const CORBA::Exception&) {
          }
          return seen() > before;
        },
        milliseconds(30000), milliseconds(100));
  };
  if (!probeSeen(0)) GTEST_SKIP() << "tshark cannot capture here: " << tlstest::ReadText(log);

  // The same calls over each transport (the test ORB is alpha's).
  for (nstest::NsServer* server : {&tlsServer, &plainServer}) {
    CosNaming::NamingContext_var root = server->Root();
    CORBA::Object_var object = nstest::IdleObject();
    root->rebind(nstest::ParseName("Apps/Alpha/Wire.svc"), object.in());
    CORBA::Object_var found = root->resolve(nstest::ParseName("Apps/Alpha/Wire.svc"));
  }
  // A last probe seen means everything before it was captured too.
  ASSERT_TRUE(probeSeen(seen()));
  capture.Signal(SIGINT);
  ASSERT_TRUE(capture.WaitExit(nstest::Clock::now() + std::chrono::seconds(30)));

  const std::string tlsPort = std::to_string(tlsServer.port());
  EXPECT_GT(Count(tshark, pcap, tlsServer.port(), "giop && tcp.port==" + plainPort), 0u);
  EXPECT_GT(Count(tshark, pcap, tlsServer.port(), "tls && tcp.port==" + tlsPort), 0u);
  EXPECT_EQ(Count(tshark, pcap, tlsServer.port(), "giop && tcp.port==" + tlsPort), 0u);
}

}  // namespace
