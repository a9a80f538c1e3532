// A child process that serves the test objects of peer_servants.h over
// IIOP on 127.0.0.1, so that the tests' calls really travel as GIOP
// requests instead of being short-cut to a servant in the same process.
#ifndef NSCLIENT_TESTS_IDL_LOOPBACK_PEER_H
#define NSCLIENT_TESTS_IDL_LOOPBACK_PEER_H

#include <sys/types.h>

#include <map>
#include <string>

namespace idltest {

class LoopbackPeer {
 public:
  // Forks the peer and reads the stringified references of its objects.
  // Must run before the parent initialises its own ORB.
  bool Start(std::string* error);
  // Releases a blocked listener, kills the peer and reaps it.
  void Stop();

  // Stringified reference of the named object ("factory", "factoryEx",
  // "listener", "scriptedFactory", "scriptedFactoryUnmatched",
  // "scriptedContext", "oldFactory"); empty when unknown.
  std::string Ior(const std::string& name) const;

  // Waits up to `deadlineMs` for a listener operation to start running in
  // the peer; true when one did.
  bool WaitListenerEntered(int deadlineMs);
  // Lets one blocked listener operation finish.
  void ReleaseListener();

 private:
  pid_t pid_ = -1;
  int enteredRead_ = -1;
  int releaseWrite_ = -1;
  std::map<std::string, std::string> iors_;
};

// The peer process shared by every test of this binary.
LoopbackPeer& Peer();

}  // namespace idltest

#endif
