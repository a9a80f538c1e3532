// Server factory operations.
#include "factory_servant.h"

#include <ctime>
#include <string>

#include "factorymgr.h"
#include "peer.h"

namespace {

const wchar_t kVersion[] = L"1.0.0";

// Compares unit by unit with the expected text, and the two must end together. With expected "ab",
// "abc" fails at the terminator check after the loop, and "a" fails when its terminator meets 'b'.
// Null never matches.
bool IsNameService(const CORBA::WChar* type) {
  if (!type) return false;
  const char16_t* expected = TEV_NameService;
  size_t i = 0;
  for (; expected[i] != 0; ++i) {
    if (static_cast<uint32_t>(type[i]) != expected[i]) return false;
  }
  return type[i] == 0;
}

std::wstring NameServiceType() {
  std::wstring text;
  // Widens each UTF-16 unit to one wchar_t, for error texts and getServices.
  for (const char16_t* p = TEV_NameService; *p; ++p) text += static_cast<wchar_t>(*p);
  return text;
}

// Marked noreturn so that newBrowser, whose only statement is this call, needs no return.
[[noreturn]] void Fail(const std::wstring& reason) {
  // The failure carries code 1 at error severity, with the reason as its wide text.
  throw ImplServ::TEVSFactory::connection_failure(1, TEV::sev_error, reason.c_str());
}

// UTC time as "YYYY-MM-DDTHH:MM:SSZ", 20 characters, which fits the 32-character buffer.
std::wstring NowText() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  wchar_t text[32];
  std::wcsftime(text, sizeof text / sizeof text[0], L"%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

// m_startTime is fixed here, so startTime reports when the factory was made, not when it is asked.
FactoryServant::FactoryServant(CORBA::Object_ptr rootContext,
                               std::function<void(int)> requestShutdown, Gate& gate)
    : m_root(CORBA::Object::_duplicate(rootContext)),
      m_requestShutdown(std::move(requestShutdown)),
      m_startTime(NowText()),
      m_gate(gate) {}

// Unknown or null types throw before the count, so m_connects counts only services handed out. The
// caller owns the duplicated root reference.
CORBA::Object_ptr FactoryServant::ServiceFor(const CORBA::WChar* serviceType) {
  if (!IsNameService(serviceType)) {
    Fail(L"unknown service type \"" + std::wstring(serviceType ? serviceType : L"") +
         L"\": this server offers only \"" + NameServiceType() + L"\"");
  }
  ++m_connects;
  return CORBA::Object::_duplicate(m_root.in());
}

CORBA::Object_ptr FactoryServant::newService(const CORBA::WChar* serviceType,
                                             const CORBA::WChar* /*args*/) {
  return ServiceFor(serviceType);
}

CORBA::WChar* FactoryServant::versionInfo() {
  return CORBA::wstring_dup((L"nsserver " + std::wstring(kVersion) + L" (omniORB 4.2)").c_str());
}

CORBA::WChar* FactoryServant::getVersion() { return CORBA::wstring_dup(kVersion); }

CORBA::WChar* FactoryServant::startTime() { return CORBA::wstring_dup(m_startTime.c_str()); }

CORBA::Float FactoryServant::getTEVSchema() { return 1.0f; }

// This stays true until killServer sets the pending flag; the two queries always answer opposite
// values.
CORBA::Boolean FactoryServant::isServerReady() { return !m_shutdownPending; }

CORBA::Boolean FactoryServant::isServerShutdownPending() { return m_shutdownPending; }

CORBA::Object_ptr FactoryServant::newBrowser(const CORBA::WChar* browserType,
                                             const CORBA::WChar* /*args*/) {
  Fail(L"this server offers no browser \"" + std::wstring(browserType ? browserType : L"") + L"\"");
}

void FactoryServant::killServer(CORBA::UShort exitCode) {
  // The gate check comes first: a refused caller leaves the flag unset and requests no shutdown.
  m_gate.Administer("killServer");
  m_shutdownPending = true;
  // The exit code is handed to the callback given at construction.
  m_requestShutdown(exitCode);
}

CORBA::Boolean FactoryServant::isShareable() { return true; }

CORBA::Boolean FactoryServant::isTerminateOnIdle() { return false; }

// The server takes any number of clients; report a generous figure.
CORBA::Long FactoryServant::maxConnects() { return 100000; }

CORBA::Long FactoryServant::currentConnects() { return static_cast<CORBA::Long>(m_connects); }

CORBA::WStringSeq* FactoryServant::getServices() {
  CORBA::WStringSeq_var services = new CORBA::WStringSeq;
  services->length(1);
  services[0] = CORBA::wstring_dup(NameServiceType().c_str());
  return services._retn();
}

CORBA::Float FactoryServant::getServiceSchema(const CORBA::WChar* serviceType) {
  // ServiceFor gives the same type check and connection_failure as newService. The count it adds
  // is taken back because no service leaves this call.
  CORBA::Object_var ignored = ServiceFor(serviceType);
  --m_connects;
  return 1.0f;
}

ImplServ::TEVSFactory::SeqObjects* FactoryServant::newServices(
    const CORBA::WStringSeq& serviceTypes, const CORBA::WStringSeq& /*args*/) {
  ImplServ::TEVSFactory::SeqObjects_var result = new ImplServ::TEVSFactory::SeqObjects;
  result->length(serviceTypes.length());
  // Each type goes through ServiceFor, so one unknown type throws and the call returns nothing,
  // while the services counted before it stay counted. An empty sequence gives an empty result.
  for (CORBA::ULong i = 0; i < serviceTypes.length(); ++i) {
    result[i] = ServiceFor(serviceTypes[i]);
  }
  return result._retn();
}

CORBA::Object_ptr FactoryServant::newServiceEx(const CORBA::WChar* serviceType,
                                               const CORBA::WChar* args, const char* /*options*/,
                                               CORBA::String_out info) {
  // args reaches newService, which ignores it, just as options is ignored here.
  CORBA::Object_var service = newService(serviceType, args);
  // CurrentPeer describes the client of the request being served.
  const Peer& peer = CurrentPeer();
  const std::string seen = std::string("transport=") + (peer.tls ? "ssl" : "tcp") +
                           " identity=" + peer.identity + " peer=" + peer.address;
  info = CORBA::string_dup(seen.c_str());
  return service._retn();
}

ImplServ::TEVSFactory::SeqObjects* FactoryServant::newServicesEx(
    const CORBA::WStringSeq& serviceTypes, const CORBA::WStringSeq& args,
    const CORBA::WStringSeq& /*options*/, CORBA::StringSeq_out info) {
  ImplServ::TEVSFactory::SeqObjects_var result = newServices(serviceTypes, args);
  CORBA::StringSeq_var texts = new CORBA::StringSeq;
  texts->length(serviceTypes.length());
  // There is one empty text per requested type, so info has the same length as the result.
  for (CORBA::ULong i = 0; i < texts->length(); ++i) texts[i] = CORBA::string_dup("");
  info = texts._retn();
  return result._retn();
}
