// CNSClientManager construction, initialisation, termination, and the
// last-error record with its mapping of CORBA exceptions to codes.
#include <new>

#include "client_thread.h"
#include "cluster_info.h"
#include "corbaext.h"
#include "manager.h"
#include "messages.h"
#include "trace.h"

CNSClientManager::CNSClientManager(CORBA::ORB_ptr orb, bool startThread)
    : m_orb(CORBA::ORB::_duplicate(orb)),
      m_rootContext(CosNaming::NamingContext::_nil()),
      m_lastError(NSERR_NONE),
      m_connected(false),
      m_startThread(startThread),
      m_keyType(NSKEY_DEFAULT),
      m_pClusterInfo(nullptr),
      m_namesObjTree(nullptr) {
  SLogger::Initialize();
  SResManager::Initialize();
  Init();
  CORBA::release(orb);
}

CNSClientManager::~CNSClientManager() {
  Term();
  SResManager::Terminate();
  SLogger::Terminate();
  if (m_pClusterInfo != nullptr) m_pClusterInfo->release();
  m_factories.clear();
  CORBA::release(m_rootContext);
  CORBA::release(m_orb);
}

void CNSClientManager::Init() {
  {
    ManagerLock lock(m_mutex);
    m_namesObjTree = new (std::nothrow) NameObjNode(NamePath(), CORBA::Object::_nil(), false);
  }
  {
    ManagerLock lock(m_threadMutex);
    if (m_startThread) {
      try {
        m_pThread = std::make_shared<CNSClientThread>(this, 60000);
        if (!m_pThread) {
          SOFT_ASSERT(false, NSCLIENT_SRC, "m_pThread");
          STRACE(0, NSCLIENT_SRC, "CNSClientManager::Init(): Failed to create the NSClientThread.");
          return;
        }
        STRACE(1, NSCLIENT_SRC, "Start nsclient thread.");
        m_pThread->start();
      } catch (const JTCSystemCallException&) {
        STRACE(0, NSCLIENT_SRC, "CNSClientManager::Init(): JTCSystemCallException.");
        return;
      } catch (const std::bad_alloc&) {
        SOFT_ASSERT(false, NSCLIENT_SRC, "0");
        return;
      }
    }
  }
  ClusterInfo* info = new (std::nothrow) ClusterInfo(&m_clusterCache);
  if (m_pClusterInfo != nullptr) m_pClusterInfo->release();
  m_pClusterInfo = info;
  if (info == nullptr)
    SOFT_ASSERT(false, NSCLIENT_SRC, "false", "m_pClusterInfo memory allocation error");
}

bool CNSClientManager::Term() {
  {
    ManagerLock lock(m_threadMutex);
    if (m_pThread) {
      m_pThread->stop();
      while (m_pThread->isAlive()) {
        try {
          m_pThread->join();
        } catch (const JTCInterruptedException&) {
          continue;
        } catch (...) {
          SOFT_ASSERT(false, NSCLIENT_SRC, "0", "rptmgr: join failed");
          break;
        }
      }
      STRACE(1, NSCLIENT_SRC, "Terminate nsclient thread.");
      m_pThread.reset();
    }
  }
  ManagerLock lock(m_mutex);
  if (m_connected) Disconnect();
  if (m_namesObjTree != nullptr) {
    delete m_namesObjTree;
    m_namesObjTree = nullptr;
  }
  return true;
}

bool CNSClientManager::HasThread() {
  ManagerLock lock(m_threadMutex);
  return static_cast<bool>(m_pThread);
}

bool CNSClientManager::CheckValidity(CORBA::Object_ptr object) {
  try {
    if (!CORBA::is_nil(object) && !object->_non_existent()) return true;
    STRACE(1, NSCLIENT_SRC, "CNSClientManager::CheckValidity(): given object is invalid.");
  } catch (const CORBA::Exception& ex) {
    SetCORBAError(ex);
  } catch (...) {
    ManagerLock lock(m_mutex);
    m_lastError = NSERR_EXCEPTION;
    m_lastErrorText = SWCharString(u"CheckValidity : ") + GetErrorMessage(NSERR_EXCEPTION);
  }
  return false;
}

namespace {

// Code of a system exception; `reason` gets the text of a SOCKS failure.
uint32_t SystemExceptionCode(const CORBA::SystemException& ex, SWCharString& reason) {
  if (CORBA::OBJECT_NOT_EXIST::_downcast(&ex)) return NSERR_OBJECT_NOT_EXIST;
  if (CORBA::COMM_FAILURE::_downcast(&ex)) return NSERR_COMM_FAILURE;
  if (CORBA::SOCKS_NEGOTIATION::_downcast(&ex)) {
    reason = GenericClientException(ex).get_Reason();
    return NSERR_SOCKS_NEGOTIATION;
  }
  if (CORBA::SOCKS_SERVER::_downcast(&ex)) {
    reason = GenericClientException(ex).get_Reason();
    return NSERR_SOCKS_SERVER;
  }
  return NSERR_SYSTEM_EXCEPTION;
}

uint32_t UserExceptionCode(const CORBA::Exception& ex) {
  using NC = CosNaming::NamingContext;
  if (NC::InvalidName::_downcast(&ex)) return NSERR_INVALID_NAME;
  if (NC::AlreadyBound::_downcast(&ex)) return NSERR_ALREADY_BOUND;
  if (NC::NotFound::_downcast(&ex)) return NSERR_NOT_FOUND;
  if (NC::CannotProceed::_downcast(&ex)) return NSERR_CANNOT_PROCEED;
  if (NC::NotEmpty::_downcast(&ex)) return NSERR_NOT_EMPTY;
  return NSERR_USER_EXCEPTION;
}

}  // namespace

void CNSClientManager::SetCORBAError(const CORBA::Exception& ex) {
  ManagerLock lock(m_mutex);
  SWCharString reason;
  uint32_t code = NSERR_EXCEPTION;
  try {
    if (const CORBA::SystemException* sys = CORBA::SystemException::_downcast(&ex)) {
      code = SystemExceptionCode(*sys, reason);
      if (code == NSERR_COMM_FAILURE) {
        InvalidateServer(m_lastConnection, true);
        m_connected = false;
      }
    } else if (CORBA::UserException::_downcast(&ex)) {
      code = UserExceptionCode(ex);
    }
  } catch (...) {
    code = NSERR_EXCEPTION;
  }
  m_lastError = code;
  m_lastErrorText = reason.isEmpty() ? GetErrorMessage(code) : reason;
}

void CNSClientManager::SetGenericError(const char* function, const char* step) {
  ManagerLock lock(m_mutex);
  m_lastError = NSERR_EXCEPTION;
  m_lastErrorText =
      SWCharString::fromUtf8(std::string(function) + " : " + (step ? step : "") + ":") +
      GetErrorMessage(NSERR_EXCEPTION);
}

void CNSClientManager::SetError(uint32_t code) { SetError(code, GetErrorMessage(code)); }

void CNSClientManager::SetError(uint32_t code, const SWCharString& text) {
  ManagerLock lock(m_mutex);
  m_lastError = code;
  m_lastErrorText = text;
}

void CNSClientManager::ClearError() {
  ManagerLock lock(m_mutex);
  m_lastError = NSERR_NONE;
  m_lastErrorText = GetErrorMessage(NSERR_NONE);
}

SWCharString CNSClientManager::GetErrorMessage(uint32_t code) {
  ManagerLock lock(m_mutex);
  return SResManager::LoadStringW(NS_ERROR_MESSAGE_BASE + code, 0);
}

SWCharString CNSClientManager::GetLastErrorText() {
  ManagerLock lock(m_mutex);
  return m_lastErrorText.isEmpty() ? GetErrorMessage(m_lastError) : m_lastErrorText;
}

uint32_t CNSClientManager::GetLastErrorCode() {
  ManagerLock lock(m_mutex);
  return m_lastError;
}

bool CNSClientManager::NeedsReconnect() {
  ManagerLock lock(m_mutex);
  if (!m_connected) return true;
  return m_lastError == NSERR_COMM_FAILURE || m_lastError == NSERR_NO_FACTORY;
}
