// CNSClientManager construction, initialisation and termination, and the
// validity check of references.
#include <new>

#include "call_budget.h"
#include "client_thread.h"
#include "cluster_info.h"
#include "corbaext.h"
#include "manager.h"
#include "trace.h"

namespace {

uint64_t NextManagerSerial() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1);
}

}  // namespace

CNSClientManager::CNSClientManager(CORBA::ORB_ptr orb, bool startThread)
    : m_orb(CORBA::ORB::_duplicate(orb)),
      m_rootContext(CosNaming::NamingContext::_nil()),
      m_connected(false),
      m_startThread(startThread),
      m_keyType(NSKEY_DEFAULT),
      m_pClusterInfo(nullptr),
      m_namesObjTree(nullptr),
      m_settings(ClientSettings::FromEnvironment()),
      m_serial(NextManagerSerial()) {
  Init();
  CORBA::release(orb);
}

CNSClientManager::~CNSClientManager() {
  Term();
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
        m_pThread = std::make_shared<CNSClientThread>(this, m_settings.checkIntervalMs);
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
  // Walks and reconnect loops of the background thread end at their next
  // step, so joining it waits at most for one remote call.
  m_stopping = true;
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

namespace {

// Validity check shared by name-server and caller references.
bool CheckReference(CNSClientManager& m, CORBA::Object_ptr object, bool fromNameServer) {
  try {
    if (!CORBA::is_nil(object) && !object->_non_existent()) return true;
    STRACE(1, NSCLIENT_SRC, "CNSClientManager::CheckValidity(): given object is invalid.");
  } catch (const CORBA::Exception& ex) {
    m.SetCORBAError(ex, fromNameServer);
  } catch (...) {
    m.SetError(NS_ERR_EXCEPTION,
               SWCharString(u"CheckValidity : ") + m.GetErrorMessage(NS_ERR_EXCEPTION));
  }
  return false;
}

}  // namespace

bool CNSClientManager::CheckValidity(CORBA::Object_ptr object) {
  Bound(object);
  return CheckReference(*this, object, true);
}

bool CNSClientManager::CheckObjectValidity(CORBA::Object_ptr object) {
  return CheckReference(*this, object, false);
}
