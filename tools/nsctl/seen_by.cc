// Asking a server's factory how it saw this client.
#include "seen_by.h"

#include <sstream>

#include "corbaext.h"
#include "decimal.h"
#include "factorymgr.h"

namespace nsctl {

// Splits on whitespace into key=value words, splitting at the first "=" so a value may contain
// more. Words without "=" are skipped, and a repeated key keeps its last value. known is set only
// when a transport was given.
SeenBy ParseSeenBy(const std::string& info) {
  SeenBy seen;
  std::istringstream words(info);
  std::string word;
  while (words >> word) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = word.substr(0, eq);
    const std::string value = word.substr(eq + 1);
    if (key == "transport") seen.transport = value;
    if (key == "identity") seen.identity = value;
    if (key == "peer") seen.peer = value;
  }
  seen.known = !seen.transport.empty();
  return seen;
}

ImplServ::TEVSFactoryEx_ptr FactoryOf(CORBA::ORB_ptr orb, const std::string& machineName,
                                      bool tls) {
  // "cluster@host:port": the factory listens on host:port.
  const std::string hostPort = machineName.substr(machineName.find('@') + 1);
  // The last ":" separates the port. Without one, or with a port ParseDecimal rejects, the result
  // is nil.
  const size_t colon = hostPort.rfind(':');
  unsigned port = 0;
  if (colon == std::string::npos || !ParseDecimal(hostPort.substr(colon + 1), port))
    return ImplServ::TEVSFactoryEx::_nil();
  const std::string url = TEVSSimpleFactoryMgr::FactoryCorbaloc(
      SWCharString::fromUtf8(hostPort.substr(0, colon)), port, tls);
  if (url.empty()) return ImplServ::TEVSFactoryEx::_nil();
  TEVSSimpleFactoryMgr::EnsureDefaultWCharCodeSet();
  CORBA::Object_var object = orb->string_to_object(url.c_str());
  // _unchecked_narrow sends nothing to the server, unlike _narrow.
  return ImplServ::TEVSFactoryEx::_unchecked_narrow(object.in());
}

// Any CORBA exception, or a nil factory, gives a default SeenBy with known false. The returned
// root reference is dropped; only the info text is used.
SeenBy AskServer(CORBA::ORB_ptr orb, const std::string& machineName, bool tls) {
  try {
    ImplServ::TEVSFactoryEx_var factory = FactoryOf(orb, machineName, tls);
    if (CORBA::is_nil(factory.in())) return {};
    CORBA::WString_var type = ToCorbaWString(TEV_NameService);
    CORBA::WString_var none = ToCorbaWString(SWCharString());
    CORBA::String_var info;
    CORBA::Object_var root = factory->newServiceEx(type.in(), none.in(), "", info.out());
    return ParseSeenBy(info.in());
  } catch (const CORBA::Exception&) {
    return {};
  }
}

}  // namespace nsctl
