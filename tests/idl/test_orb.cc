// Test environment: starts the loopback peer process, then the ORB of the
// test process on 127.0.0.1; tears both down after the last test.
#include "test_orb.h"

#include <gtest/gtest.h>

#include "loopback_peer.h"

namespace idltest {
namespace {

CORBA::ORB_ptr g_orb = CORBA::ORB::_nil();

class OrbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The peer is forked first, while this process has no ORB threads.
    std::string error;
    ASSERT_TRUE(Peer().Start(&error)) << error;
    // The call timeout only turns a lost peer into an exception instead of
    // a hang; no test relies on it.
    int argc = 5;
    const char* argv[] = {
        "idl_tests", "-ORBendPoint", "giop:tcp:127.0.0.1:", "-ORBclientCallTimeOutPeriod",
        "120000",    nullptr};
    g_orb = CORBA::ORB_init(argc, const_cast<char**>(argv));
  }

  void TearDown() override {
    if (!CORBA::is_nil(g_orb)) {
      g_orb->destroy();
      CORBA::release(g_orb);
      g_orb = CORBA::ORB::_nil();
    }
    Peer().Stop();
  }
};

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new OrbEnvironment);

}  // namespace

CORBA::ORB_ptr Orb() { return g_orb; }

CORBA::Object_ptr PeerObject(const std::string& name) {
  std::string ior = Peer().Ior(name);
  if (ior.empty()) return CORBA::Object::_nil();
  return g_orb->string_to_object(ior.c_str());
}

}  // namespace idltest
