// How the server reached saw this client: over which transport and with
// which identity, as its factory reports them in newServiceEx's info
// text ("transport=ssl identity=alpha peer=giop:ssl:127.0.0.1:40312").
#ifndef NSCTL_SEEN_BY_H
#define NSCTL_SEEN_BY_H

#include <omniORB4/CORBA.h>

#include <string>

#include "implserv.hh"

namespace nsctl {

struct SeenBy {
  bool known = false;     // false: the server's factory could not be asked
  std::string transport;  // "ssl" or "tcp"
  std::string identity;   // empty: no certificate
  std::string peer;       // the client's address as the server saw it
};

// The factory of `machineName` ("host:port" or "cluster@host:port", as
// NS_GetCMSName gives it), reached over TLS with `tls`; nil when the name
// has no port. Makes no call.
ImplServ::TEVSFactoryEx_ptr FactoryOf(CORBA::ORB_ptr orb, const std::string& machineName, bool tls);

// Asks that factory how it saw this client. Never throws.
SeenBy AskServer(CORBA::ORB_ptr orb, const std::string& machineName, bool tls);

// Reads the fields of an info text; unknown fields are ignored.
SeenBy ParseSeenBy(const std::string& info);

}  // namespace nsctl

#endif
