// The process-wide ORB of the interface tests, created before the first
// test and destroyed after the last one (see test_orb.cc).
#ifndef NSCLIENT_TESTS_IDL_TEST_ORB_H
#define NSCLIENT_TESTS_IDL_TEST_ORB_H

#include <omniORB4/CORBA.h>

#include <string>

namespace idltest {

// The ORB; nil before the environment has set it up.
CORBA::ORB_ptr Orb();

// A reference to the named object of the loopback peer (see
// loopback_peer.h), made from its stringified reference.
CORBA::Object_ptr PeerObject(const std::string& name);

}  // namespace idltest

#endif
