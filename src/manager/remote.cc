// Remote calls on the name server: their timeout, the one rule that tells
// a lost name server from other failures, and the Status of a failure.
#include <omniORB4/CORBA.h>
// omniIOR.h needs CORBA.h (and the IIOP types it brings) first.
#include <omniORB4/omniIOR.h>

#include <string>
#include <utility>
#include <vector>

#include "call_budget.h"
#include "client_thread.h"
#include "cluster_info.h"
#include "corba_errors.h"
#include "corbaext.h"
#include "remote.h"
#include "socket.h"
#include "trace.h"

namespace {

// The port of an IIOP profile. A server that listens only over TLS puts
// port 0 there and its real port into the profile's SSL component
// (target_supports, target_requires, port), so servers on one host are
// told apart by that port.
CORBA::UShort PortOf(const IIOP::ProfileBody& body) {
  if (body.address.port != 0) return body.address.port;
  for (CORBA::ULong i = 0; i < body.components.length(); ++i) {
    const IOP::TaggedComponent& component = body.components[i];
    if (component.tag != IOP::TAG_SSL_SEC_TRANS) continue;
    cdrEncapsulationStream stream(component.component_data.get_buffer(),
                                  component.component_data.length(), 1);
    CORBA::UShort supports = 0, requires = 0, port = 0;
    supports <<= stream;
    requires <<= stream;
    port <<= stream;
    return port;
  }
  return 0;
}

// Calls `each` with the body of every IIOP profile of `object` that can be
// read, until it returns true; true when it did.
template <typename Each>
bool AnyProfile(CORBA::Object_ptr object, Each&& each) {
  if (CORBA::is_nil(object) || object->_PR_getobj() == nullptr) return false;
  omniIOR_var ior = object->_PR_getobj()->_getIOR();
  const IOP::TaggedProfileList& profiles = ior->iopProfiles();
  for (CORBA::ULong i = 0; i < profiles.length(); ++i) {
    if (profiles[i].tag != IOP::TAG_INTERNET_IOP) continue;
    IIOP::ProfileBody body;
    try {
      IIOP::unmarshalProfile(profiles[i], body);
    } catch (...) {
      continue;  // a profile that cannot be read names no endpoint
    }
    if (each(body)) return true;
  }
  return false;
}

// The IIOP addresses ("host:port") in the profiles of `object`.
std::vector<SWCharString> Endpoints(CORBA::Object_ptr object) {
  std::vector<SWCharString> out;
  AnyProfile(object, [&](const IIOP::ProfileBody& body) {
    SWCharString host;
    if (host.copyFrom(body.address.host.in()))
      out.push_back(CSISocket::appendPort(host, PortOf(body)));
    return false;
  });
  return out;
}

}  // namespace

std::vector<CNSClientManager::WireEndpoint> CNSClientManager::WireEndpoints(
    CORBA::Object_ptr object) {
  std::vector<WireEndpoint> out;
  AnyProfile(object, [&](const IIOP::ProfileBody& body) {
    out.push_back({body.address.host.in(), PortOf(body)});
    return false;
  });
  return out;
}

bool CNSClientManager::OnWireEndpoint(CORBA::Object_ptr object,
                                      const std::vector<WireEndpoint>& endpoints) {
  if (endpoints.empty()) return false;
  return AnyProfile(object, [&](const IIOP::ProfileBody& body) {
    const CORBA::UShort port = PortOf(body);
    for (const WireEndpoint& endpoint : endpoints)
      if (port == endpoint.port && endpoint.host == body.address.host.in()) return true;
    return false;
  });
}

std::vector<SWCharString> CNSClientManager::LearnEndpoints(CORBA::Object_ptr object) {
  std::vector<SWCharString> endpoints = Endpoints(object);
  for (const SWCharString& endpoint : endpoints) {
    SWCharString host;
    int port = -1;
    if (CSISocket::splitNamePort(endpoint, host, port)) m_hosts.Learn(host, LookupDeadline());
  }
  return endpoints;
}

CHostAddresses::Clock::time_point CNSClientManager::LookupDeadline() const {
  if (CallBudget::Active()) return CallBudget::Deadline();
  if (m_settings.callTimeoutMs == 0) return CHostAddresses::Clock::time_point::max();
  return CHostAddresses::Clock::now() + std::chrono::milliseconds(m_settings.callTimeoutMs);
}

bool CNSClientManager::IsNameServerReference(CORBA::Object_ptr ref, Origin origin) {
  if (origin != Origin::kThroughRoot || ref == m_rootContext) return true;
  // The usual case, a reference on an address of the root exactly as the
  // root's profiles write it, is told without converting or looking up
  // anything.
  if (OnWireEndpoint(ref, m_rootWireEndpoints)) return true;
  const std::vector<SWCharString> endpoints = Endpoints(ref);
  // What cannot be told apart counts as the name server's: its failures
  // fail the call rather than being passed over.
  if (endpoints.empty() || m_rootEndpoints.empty()) return true;
  // A context bound from another server is not the name server's. The
  // host of a reference met for the first time is looked up now, within
  // the call's budget, so that the loss rule itself only compares.
  auto onRootEndpoint = [&](const SWCharString& x) REQUIRES(m_mutex) {
    for (const SWCharString& y : m_rootEndpoints)
      if (m_hosts.SameServer(x, y, 0)) return true;
    return false;
  };
  for (const SWCharString& x : endpoints) {
    if (onRootEndpoint(x)) return true;
    SWCharString host;
    int port = 0;
    if (!CSISocket::splitNamePort(x, host, port)) return true;
    if (m_hosts.Resolved(host)) continue;
    m_hosts.Learn(host, LookupDeadline());
    // Not known in time: it cannot be told apart.
    if (!m_hosts.Resolved(host) || onRootEndpoint(x)) return true;
  }
  return false;
}

uint32_t CNSClientManager::ApplyForeignTimeout(CORBA::Object_ptr ref) {
  const uint32_t ms = CallBudget::RestMs(m_settings.callTimeoutMs);
  if (!CORBA::is_nil(ref) && ms != 0) omniORB::setClientCallTimeout(ref, ms);
  return ms;
}

uint32_t CNSClientManager::ApplyTimeout(CORBA::Object_ptr ref) {
  const uint32_t ms = CallBudget::RemoteTimeoutMs(m_settings.callTimeoutMs);
  if (CORBA::is_nil(ref) || m_settings.callTimeoutMs == 0) return ms;
  // Every operation starts at the root context: its timeout is set again
  // only when it changes.
  if (ref == m_rootContext) {
    if (ms == m_rootTimeoutMs) return ms;
    m_rootTimeoutMs = ms;
  }
  omniORB::setClientCallTimeout(ref, ms);
  return ms;
}

bool CNSClientManager::IsNameServerLoss(const CORBA::SystemException& ex, bool nameServer,
                                        uint32_t timeoutMs) const {
  // A context bound from another server says nothing about this one.
  if (!nameServer) return false;
  // Only a broken or refused connection and a call that ran out of time
  // say that a server is gone.
  const bool timedOut = IsCallTimeout(ex);
  if (!timedOut && CORBA::COMM_FAILURE::_downcast(&ex) == nullptr &&
      CORBA::TRANSIENT::_downcast(&ex) == nullptr)
    return false;
  // A call that only had what was left of the budget may have been cut
  // short by a wait that was not the server's fault.
  return !(timedOut && m_settings.callTimeoutMs != 0 && timeoutMs < m_settings.callTimeoutMs);
}

Status CNSClientManager::StatusOf(const CORBA::Exception& ex) const {
  const uint32_t code = CorbaErrorCode(ex);
  const CORBA::SystemException* sys = CORBA::SystemException::_downcast(&ex);
  if (sys == nullptr) {
    // The naming exceptions are the server's answer about the name.
    const bool naming = code >= NS_ERR_ALREADY_BOUND && code <= NS_ERR_NOT_FOUND;
    return naming ? Status::Refused(code) : Status(code);
  }
  if (code == NS_ERR_SOCKS_NEGOTIATION || code == NS_ERR_SOCKS_SERVER)
    return Status(code, GenericClientException(*sys).get_Reason());
  SWCharString text;
  if (IsCallTimeout(*sys))
    text = SWCharString::fromUtf8("the name server did not answer within the call timeout (" +
                                  std::to_string(m_settings.callTimeoutMs) + " ms): ");
  text += GetErrorMessage(code);
  text += SWCharString::fromUtf8(" " + DescribeSystemException(*sys));
  if (CORBA::NO_PERMISSION::_downcast(sys) != nullptr) return Status::Refused(code, text);
  return Status(code, text);
}

Status CNSClientManager::GenericError(const char* function, const char* step) const {
  return Status(NS_ERR_EXCEPTION,
                SWCharString::fromUtf8(std::string(function) + " : " + (step ? step : "") + ":") +
                    GetErrorMessage(NS_ERR_EXCEPTION));
}

Status CNSClientManager::NotConnected() {
  return Status(NS_ERR_NOT_CONNECTED, SWCharString(u"not connected to a name server: ") +
                                          GetErrorMessage(NS_ERR_NOT_CONNECTED));
}

CosNaming::NamingContext_ptr CNSClientManager::NarrowContext(CORBA::Object_ptr object,
                                                             Origin origin) {
  CosNaming::NamingContext_ptr context =
      Remote(object, origin, [&] { return CosNaming::NamingContext::_narrow(object); });
  ApplyTimeout(context);
  return context;
}

void CNSClientManager::LoseConnection(const Status& why) {
  const bool wasConnected = m_connected;
  if (wasConnected) {
    STRACE(1, NSCLIENT_SRC, "CNSClientManager::LoseConnection(): lost the connection to %1",
           m_serverKey);
    NoteLost(why);
  }
  InvalidateServer(GetLastConnection(), true);
  m_connected = false;
  PublishState();
  // The background thread reconnects and replays at once.
  WakeThread();
}

bool CNSClientManager::RetryAfter(Status& status) {
  if (status.ok() || status.stopped() || CallBudget::Expired()) return false;
  if (m_connected && status.code() != NS_ERR_COMM_FAILURE && status.code() != NS_ERR_NO_FACTORY)
    return false;
  const Status reconnected = DoConnection(nullptr);
  if (reconnected.ok()) return true;
  status = reconnected;
  return false;
}

bool CNSClientManager::StopRequested() const { return CNSClientThread::OnStoppingThread(this); }
