// Well-known names of the platform and the resolution of a server's
// factory object from its host and port.
#ifndef NSCLIENT_PLATFORM_FACTORYMGR_H
#define NSCLIENT_PLATFORM_FACTORYMGR_H

#include <omniORB4/CORBA.h>

#include <cstdint>
#include <string>

#include "implserv.hh"
#include "swstring.h"

// Initial-reference and service name of the name service: u"NameService".
extern const char16_t* const TEV_NameService;
// Server kind of the management servers (kind of their registrations):
// u"ZEZServer".
extern const char16_t* const TEV_ZEZServer;
// Services-database entry (tcp) that holds a server's default factory
// port: "zez-factory".
extern const char* const ZEZ_ServiceName;
// Object key under which a server publishes its factory for corbaloc:
// "TEVSFactory" (a server activates its factory under this id in omniORB's
// "omniINSPOA").
extern const char* const TEV_FactoryObjectKey;

struct HostPort {
  SWCharString host;
  uint16_t port = 0;
};

namespace TEVSSimpleFactoryMgr {
// The factory of the server at host:port, through
// corbaloc:iiop:1.2@host:port/<TEV_FactoryObjectKey> (corbaloc:ssliop: with
// `tls`, which needs omniORB's SSL transport in the ORB), narrowed (which
// proves the server answers). False (and a nil factory) on any failure;
// no exception leaves it. A host with a proxy part (see socket.h) fails
// with a trace: omniORB 4.2 has no SOCKS support, and the call never
// connects directly instead. `serverKind` only enters the traces.
//
// Wide strings: a corbaloc reference carries no code-set component. For
// such a server omniORB 4.2 uses its ORB-wide defaults, and with omniORB's
// own defaults it has no wide-character code set: wstring arguments
// (newService takes two) then fail with INV_OBJREF (minor
// INV_OBJREF_WCharNotSupported) before anything is sent. omniORB 4.2.5
// honours the default wide code set only when a default char code set is
// set as well; when both are set it also sends a code-set service context,
// so that the server decodes the wide strings as UTF-16. ResolveSocket
// therefore calls EnsureDefaultWCharCodeSet(), which sets
// omni::orbParameters::defaultCharCodeSet to ISO-8859-1 (omniORB's own
// fallback for char, so narrow strings are unchanged) and
// omni::orbParameters::defaultWCharCodeSet to UTF-16, each only when it is
// unset. That is the effect of the ORB options
//     -ORBdefaultCharCodeSet ISO-8859-1 -ORBdefaultWCharCodeSet UTF-16
// which a caller may pass to ORB_init instead (both are needed; a code set
// the caller chose is never replaced). The client manager sets them once
// when a handle is initialised, before its first remote call, so the call
// here normally only reads them.
// `callTimeoutMs` (0: none) bounds the narrow, which asks the server, and
// is kept on the factory reference returned.
bool ResolveSocket(const HostPort& where, const SWCharString& serverKind, CORBA::ORB_ptr orb,
                   ImplServ::TEVSFactory_out factory, CORBA::ULong callTimeoutMs = 0,
                   bool tls = false);

// Sets the ORB-wide default code sets for servers without code-set
// information (char: the ORB's native code set, else ISO-8859-1; wide
// char UTF-16), each only when unset;
// true when both are set on return. Safe to call repeatedly; the first
// call should come before wide-string calls run in other threads (the
// client manager may call it at construction).
bool EnsureDefaultWCharCodeSet();

// "corbaloc:iiop:1.2@host:port/TEVSFactory" (an IPv6 host bracketed),
// "corbaloc:ssliop:1.2@..." with `tls`; empty when the host is not valid
// text.
std::string FactoryCorbaloc(const SWCharString& host, unsigned port, bool tls = false);
}  // namespace TEVSSimpleFactoryMgr

#endif
