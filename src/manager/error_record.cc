// The last-error record of each thread on a manager, and the mapping of
// CORBA exceptions to its codes.
#include <string>
#include <unordered_map>

#include "corbaext.h"
#include "manager.h"
#include "messages.h"
#include "trace.h"

namespace {

// The records of one thread, by manager serial. The entry of the manager
// used last is remembered, since a thread mostly works on one handle. A
// record lives as long as its thread.
struct ThreadRecords {
  uint64_t lastSerial = 0;
  ErrorRecord* last = nullptr;
  std::unordered_map<uint64_t, ErrorRecord> records;
};

thread_local ThreadRecords t_records;

// Code of a system exception; `reason` gets the text of a SOCKS failure.
uint32_t SystemExceptionCode(const CORBA::SystemException& ex, SWCharString& reason) {
  if (CORBA::OBJECT_NOT_EXIST::_downcast(&ex)) return NS_ERR_OBJECT_NOT_EXIST;
  if (CORBA::COMM_FAILURE::_downcast(&ex)) return NS_ERR_COMM_FAILURE;
  if (CORBA::SOCKS_NEGOTIATION::_downcast(&ex)) {
    reason = GenericClientException(ex).get_Reason();
    return NS_ERR_SOCKS_NEGOTIATION;
  }
  if (CORBA::SOCKS_SERVER::_downcast(&ex)) {
    reason = GenericClientException(ex).get_Reason();
    return NS_ERR_SOCKS_SERVER;
  }
  return NS_ERR_SYSTEM_EXCEPTION;
}

uint32_t UserExceptionCode(const CORBA::Exception& ex) {
  using NC = CosNaming::NamingContext;
  if (NC::InvalidName::_downcast(&ex)) return NS_ERR_INVALID_NAME;
  if (NC::AlreadyBound::_downcast(&ex)) return NS_ERR_ALREADY_BOUND;
  if (NC::NotFound::_downcast(&ex)) return NS_ERR_NOT_FOUND;
  if (NC::CannotProceed::_downcast(&ex)) return NS_ERR_CANNOT_PROCEED;
  if (NC::NotEmpty::_downcast(&ex)) return NS_ERR_NOT_EMPTY;
  return NS_ERR_USER_EXCEPTION;
}

bool IsCallTimeout(const CORBA::SystemException& ex) {
  return CORBA::TRANSIENT::_downcast(&ex) != nullptr && ex.minor() == omni::TRANSIENT_CallTimedout;
}

}  // namespace

ErrorRecord& CNSClientManager::ThreadError() {
  ThreadRecords& mine = t_records;
  if (mine.lastSerial != m_serial || mine.last == nullptr) {
    // unordered_map keeps references to its elements valid across inserts.
    mine.last = &mine.records[m_serial];
    mine.lastSerial = m_serial;
  }
  return *mine.last;
}

void CNSClientManager::LoseConnection() {
  ManagerLock lock(m_mutex);
  if (m_connected) STRACE(1, NSCLIENT_SRC, "NSCLIENT: lost the connection to %1", m_serverKey);
  InvalidateServer(m_lastConnection, true);
  m_connected = false;
}

void CNSClientManager::SetCORBAError(const CORBA::Exception& ex, bool fromNameServer) {
  SWCharString reason;
  uint32_t code = NS_ERR_EXCEPTION;
  try {
    if (const CORBA::SystemException* sys = CORBA::SystemException::_downcast(&ex)) {
      code = SystemExceptionCode(*sys, reason);
      const bool transient = CORBA::TRANSIENT::_downcast(sys) != nullptr;
      if (IsCallTimeout(*sys)) {
        reason = SWCharString::fromUtf8("the name server did not answer within the call timeout (" +
                                        std::to_string(m_settings.callTimeoutMs) + " ms): ") +
                 GetErrorMessage(code);
      }
      // A server that cannot be reached or does not answer is as lost as
      // one whose connection broke.
      if (fromNameServer && (code == NS_ERR_COMM_FAILURE || transient)) LoseConnection();
    } else if (CORBA::UserException::_downcast(&ex)) {
      code = UserExceptionCode(ex);
    }
  } catch (...) {
    code = NS_ERR_EXCEPTION;
  }
  ErrorRecord& record = ThreadError();
  record.code = code;
  record.text = reason;
}

void CNSClientManager::SetGenericError(const char* function, const char* step) {
  SetError(NS_ERR_EXCEPTION,
           SWCharString::fromUtf8(std::string(function) + " : " + (step ? step : "") + ":") +
               GetErrorMessage(NS_ERR_EXCEPTION));
}

void CNSClientManager::SetError(uint32_t code) { SetError(code, SWCharString()); }

void CNSClientManager::SetError(uint32_t code, const SWCharString& text) {
  ErrorRecord& record = ThreadError();
  record.code = code;
  record.text = text;
}

void CNSClientManager::ClearError() { SetError(NS_OK); }

void CNSClientManager::SetNotConnectedError() {
  SetError(NS_ERR_NOT_CONNECTED,
           SWCharString(u"not connected to a name server: ") + GetErrorMessage(NS_ERR_NOT_CONNECTED));
}

SWCharString CNSClientManager::GetErrorMessage(uint32_t code) {
  return SResManager::LoadStringW(NS_ERROR_MESSAGE_BASE + code);
}

SWCharString CNSClientManager::GetLastErrorText() {
  const ErrorRecord& record = ThreadError();
  return record.text.isEmpty() ? GetErrorMessage(record.code) : record.text;
}

uint32_t CNSClientManager::GetLastErrorCode() { return ThreadError().code; }

bool CNSClientManager::NeedsReconnect() {
  ManagerLock lock(m_mutex);
  if (!m_connected) return true;
  const uint32_t code = GetLastErrorCode();
  return code == NS_ERR_COMM_FAILURE || code == NS_ERR_NO_FACTORY;
}
