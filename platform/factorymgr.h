// Well-known names of the platform and the resolution of a server's
// factory object from its host and port.
#ifndef NSCLIENT_PLATFORM_FACTORYMGR_H
#define NSCLIENT_PLATFORM_FACTORYMGR_H

#include <omniORB4/CORBA.h>

#include <cstdint>

#include "implserv.hh"
#include "swstring.h"

// Initial-reference and service name of the name service.
extern const char16_t* const TEV_NameService;
// Server kind of the management servers (kind of their registrations).
extern const char16_t* const TEV_ZEZServer;
// Services-database entry that holds a server's default factory port.
extern const char* const ZEZ_ServiceName;
// Object key under which a server publishes its factory for corbaloc.
extern const char* const TEV_FactoryObjectKey;

struct HostPort {
  SWCharString host;
  uint16_t port = 0;
};

namespace TEVSSimpleFactoryMgr {
// The factory of the server at host:port, through
// corbaloc:iiop:1.2@host:port/<TEV_FactoryObjectKey>, narrowed (which
// proves the server answers). False on any failure, including a host with
// a proxy part, which this ORB cannot honour.
bool ResolveSocket(const HostPort& where, const SWCharString& serverKind, CORBA::ORB_ptr orb,
                   ImplServ::TEVSFactory_out factory);
}  // namespace TEVSSimpleFactoryMgr

#endif
