// The client of the request being served: its address and transport as
// omniORB reports them, and the identity of its verified certificate. An
// interceptor records them for the thread that serves each request.
#ifndef NSSERVER_PEER_H
#define NSSERVER_PEER_H

#include <string>

struct Peer {
  std::string address;   // "giop:tcp:127.0.0.1:40312", "giop:ssl:...", empty: in-process
  std::string identity;  // the certificate's common name; empty without a certificate
  bool tls = false;      // the request came over giop:ssl

  // A peer on this machine: a loopback address, a Unix socket, or a call
  // made inside the process.
  bool Loopback() const;
  // "alpha (giop:ssl:127.0.0.1:40312)", "anonymous (giop:tcp:...)".
  std::string Describe() const;
};

// The peer of the request the calling thread is serving.
const Peer& CurrentPeer();

// Adds the interceptor that records each request's peer. Call once, after
// ORB_init and before the POA manager is activated.
void InstallPeerInterceptor();

// True for a peer address on loopback: "giop:tcp:127.x.x.x:port",
// "giop:ssl:[::1]:port" (any transport), "giop:unix:...".
bool IsLoopbackAddress(const std::string& address);

#endif
