// Recording the peer of each request. omniORB runs the server-side
// receive-request interceptor on the thread that then makes the upcall, so
// a thread-local record set there is the one the servant reads.
#include "peer.h"

#include <omniORB4/CORBA.h>
#include <omniORB4/omniInterceptors.h>

namespace {

thread_local Peer t_peer;

CORBA::Boolean OnRequest(_OMNI_NS(omniInterceptors)::serverReceiveRequest_T::info_T& info) {
  const char* address = info.peeraddress();
  const char* identity = info.peeridentity();
  t_peer.address = address ? address : "";
  t_peer.identity = identity ? identity : "";
  t_peer.tls = t_peer.address.rfind("giop:ssl:", 0) == 0;
  return true;
}

}  // namespace

bool Peer::Loopback() const { return address.empty() || IsLoopbackAddress(address); }

std::string Peer::Describe() const {
  return (identity.empty() ? std::string("anonymous") : "\"" + identity + "\"") + " (" +
         (address.empty() ? std::string("in-process") : address) + ")";
}

const Peer& CurrentPeer() { return t_peer; }

void InstallPeerInterceptor() { omniORB::getInterceptors()->serverReceiveRequest.add(OnRequest); }

bool IsLoopbackAddress(const std::string& address) {
  // "giop:<transport>:<host>:<port>"
  if (address.rfind("giop:unix:", 0) == 0) return true;
  if (address.rfind("giop:", 0) != 0) return false;
  const size_t hostStart = address.find(':', 5);
  if (hostStart == std::string::npos) return false;
  const std::string rest = address.substr(hostStart + 1);
  if (rest.rfind("127.", 0) == 0) return true;
  return rest.rfind("[::1]:", 0) == 0 || rest.rfind("::1:", 0) == 0 ||
         rest.rfind("[::ffff:127.", 0) == 0 || rest.rfind("::ffff:127.", 0) == 0;
}
