// Well-known names and the resolution of a server's factory by host and
// port.
#include "factorymgr.h"

#include <omniORB4/internal/orbParameters.h>
#include <omniORB4/omniInternal.h>

#include <mutex>
#include <string>

#include "socket.h"
#include "trace.h"

const char16_t* const TEV_NameService = u"NameService";
const char16_t* const TEV_ZEZServer = u"ZEZServer";
const char* const ZEZ_ServiceName = "zez-factory";
const char* const TEV_FactoryObjectKey = "TEVSFactory";

namespace {
const char* const kSource = "factorymgr";
}

bool TEVSSimpleFactoryMgr::EnsureDefaultWCharCodeSet() {
  static std::mutex mutex;
  std::lock_guard<std::mutex> guard(mutex);
  GIOP::Version v;
  v.major = 1;
  v.minor = 2;
  // omniORB 4.2 uses its defaults for a server without code-set information
  // (a corbaloc reference) only when the default char code set is set too;
  // otherwise it falls back to ISO-8859-1 and no wide code set at all. The
  // char default is the ORB's own native code set, so that narrow strings
  // reach such a server unconverted: ISO-8859-1 for an ORB of omniORB's
  // default (the same as the fallback), UTF-8 for an ORB whose native code
  // set is UTF-8, whose UTF-8 names would otherwise be cut down to
  // ISO-8859-1. The first request fixes a connection's code sets, so this
  // also holds for the full references reached through it later.
  if (omni::orbParameters::defaultCharCodeSet == nullptr) {
    const auto native = omni::orbParameters::nativeCharCodeSet
                            ? omni::orbParameters::nativeCharCodeSet->id()
                            : omni::omniCodeSet::ID_8859_1;
    omni::omniCodeSet::TCS_C* tcsC = omni::omniCodeSet::getTCS_C(native, v);
    if (tcsC == nullptr) tcsC = omni::omniCodeSet::getTCS_C(omni::omniCodeSet::ID_8859_1, v);
    if (tcsC == nullptr) {
      STRACE(0, kSource,
             "EnsureDefaultWCharCodeSet: this ORB has no ISO-8859-1 transmission code set");
      return false;
    }
    omni::orbParameters::defaultCharCodeSet = tcsC;
  }
  if (omni::orbParameters::defaultWCharCodeSet == nullptr) {
    omni::omniCodeSet::TCS_W* tcsW = omni::omniCodeSet::getTCS_W(omni::omniCodeSet::ID_UTF_16, v);
    if (tcsW == nullptr) {
      STRACE(0, kSource, "EnsureDefaultWCharCodeSet: this ORB has no UTF-16 transmission code set");
      return false;
    }
    omni::orbParameters::defaultWCharCodeSet = tcsW;
    STRACE(2, kSource, "EnsureDefaultWCharCodeSet: default wide-character code set set to UTF-16");
  }
  return true;
}

std::string TEVSSimpleFactoryMgr::FactoryCorbaloc(const SWCharString& host, unsigned port,
                                                  bool tls) {
  std::string address;
  if (!CSISocket::appendPort(host, static_cast<int>(port)).copyTo(address)) return std::string();
  return std::string(tls ? "corbaloc:ssliop:1.2@" : "corbaloc:iiop:1.2@") + address + "/" +
         TEV_FactoryObjectKey;
}

bool TEVSSimpleFactoryMgr::ResolveSocket(const HostPort& where, const SWCharString& serverKind,
                                         CORBA::ORB_ptr orb, ImplServ::TEVSFactory_out factory,
                                         CORBA::ULong callTimeoutMs, bool tls) {
  factory = ImplServ::TEVSFactory::_nil();
  if (CORBA::is_nil(orb)) {
    STRACE(0, kSource, "TEVSSimpleFactoryMgr::ResolveSocket: no ORB, no factory for %1",
           where.host);
    return false;
  }
  SWCharString proxyPart, host;
  SocksHelpers::SplitURI(where.host, proxyPart, host);
  if (!proxyPart.isEmpty()) {
    STRACE(
        0, kSource,
        "TEVSSimpleFactoryMgr::ResolveSocket: the host %1 names the SOCKS proxy %2, but this ORB "
        "(omniORB) has no SOCKS support; refusing to connect directly",
        where.host, proxyPart);
    return false;
  }
  if (host.isEmpty() || where.port == 0) {
    STRACE(0, kSource, "TEVSSimpleFactoryMgr::ResolveSocket: no host or port in %1:%2", where.host,
           static_cast<unsigned>(where.port));
    return false;
  }
  const std::string uri = FactoryCorbaloc(host, where.port, tls);
  if (uri.empty()) {
    STRACE(0, kSource, "TEVSSimpleFactoryMgr::ResolveSocket: host %1 is not valid text",
           where.host);
    return false;
  }
  EnsureDefaultWCharCodeSet();
  try {
    CORBA::Object_var object = orb->string_to_object(uri.c_str());
    // The narrow asks the server (_is_a): bound it like every other call.
    if (callTimeoutMs != 0) omniORB::setClientCallTimeout(object.in(), callTimeoutMs);
    ImplServ::TEVSFactory_var narrowed = ImplServ::TEVSFactory::_narrow(object.in());
    if (callTimeoutMs != 0 && !CORBA::is_nil(narrowed.in()))
      omniORB::setClientCallTimeout(narrowed.in(), callTimeoutMs);
    if (CORBA::is_nil(narrowed.in())) {
      STRACE(1, kSource, "TEVSSimpleFactoryMgr::ResolveSocket: %1 is no %2 factory", uri,
             serverKind);
      return false;
    }
    factory = narrowed._retn();
    STRACE(3, kSource, "TEVSSimpleFactoryMgr::ResolveSocket: factory of %1 at %2", serverKind, uri);
    return true;
  } catch (const CORBA::SystemException& ex) {
    // string_to_object and _narrow raise no user exceptions.
    STRACE(1, kSource, "TEVSSimpleFactoryMgr::ResolveSocket: %1 failed: %2", uri, ex._name());
  } catch (...) {
    STRACE(1, kSource, "TEVSSimpleFactoryMgr::ResolveSocket: %1 failed with an unknown exception",
           uri);
  }
  return false;
}
