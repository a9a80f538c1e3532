// CNSClientManager construction, termination and destruction, and the
// validity check of a caller's object.
#include "call_budget.h"
#include "client_thread.h"
#include "cluster_info.h"
#include "corbaext.h"
#include "manager.h"
#include "trace.h"

namespace {

ClientSettings EnvironmentSettings(bool startThread) {
  ClientSettings settings = ClientSettings::FromEnvironment();
  settings.backgroundThread = startThread;
  return settings;
}

}  // namespace

CNSClientManager::CNSClientManager(CORBA::ORB_ptr orb, bool startThread)
    : CNSClientManager(orb, EnvironmentSettings(startThread), nullptr, nullptr) {}

CNSClientManager::CNSClientManager(CORBA::ORB_ptr orb, const ClientSettings& settings,
                                   NSEventCallback callback, void* context)
    : m_orb(CORBA::ORB::_duplicate(orb)),
      m_rootContext(CosNaming::NamingContext::_nil()),
      m_connected(false),
      m_startThread(settings.backgroundThread),
      m_keyType(NSKEY_DEFAULT),
      m_pClusterInfo(nullptr),
      m_namesObjTree(new NamesTree()),
      m_clusterCache(settings.clusterCachePath.empty()
                         ? CAPSClusterCacheManager()
                         : CAPSClusterCacheManager(settings.clusterCachePath)),
      m_settings(settings),
      m_events(this),
      m_serial(NewManagerSerial()) {
  if (settings.traceLevel >= 0) SetTraceLevel(settings.traceLevel);
  // Set before the first connection and the thread, so that no event is
  // missed.
  m_events.SetCallback(callback, context);
  m_pClusterInfo = new ClusterInfo(&m_clusterCache);
  if (m_startThread) {
    std::lock_guard<std::mutex> lock(m_threadMutex);
    try {
      m_pThread = std::make_shared<CNSClientThread>(this, m_settings);
      STRACE(1, NSCLIENT_SRC, "CNSClientManager::CNSClientManager(): start the nsclient thread.");
      m_pThread->start();
    } catch (const JTCSystemCallException&) {
      STRACE(0, NSCLIENT_SRC,
             "CNSClientManager::CNSClientManager(): the nsclient thread cannot be started.");
      m_pThread.reset();
    }
  }
  CORBA::release(orb);
}

CNSClientManager::~CNSClientManager() {
  Term();
  m_pClusterInfo->release();
  CORBA::release(m_rootContext);
  CORBA::release(m_orb);
  ForgetManagerSerial(m_serial);
}

void CNSClientManager::Term() {
  // The thread's walks and reconnect loops end at their next step, so
  // joining it waits at most for one remote call.
  // The thread is taken out first: a call that wakes it meanwhile finds
  // none, and nobody waits for m_threadMutex during the join.
  std::shared_ptr<CNSClientThread> thread;
  {
    std::lock_guard<std::mutex> lock(m_threadMutex);
    thread = std::move(m_pThread);
  }
  if (thread) {
    m_stopping = true;
    thread->stop();
    thread->join();
    STRACE(1, NSCLIENT_SRC, "CNSClientManager::Term(): the nsclient thread ended.");
  }
  // No callback starts after Term; one running on another thread gets at
  // most a call timeout to return.
  const uint32_t waitMs = m_settings.callTimeoutMs != 0 ? m_settings.callTimeoutMs : 10000;
  m_events.Close(std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs));
  // Other calls on this handle end within their call timeout.
  TimedMutexLock lock(m_mutex);
  Disconnect();
  delete m_namesObjTree;
  m_namesObjTree = nullptr;
}

bool CNSClientManager::HasThread() {
  std::lock_guard<std::mutex> lock(m_threadMutex);
  return static_cast<bool>(m_pThread);
}

bool CNSClientManager::CheckObjectValidity(CORBA::Object_ptr object) {
  try {
    // At most the call timeout, on a proxy of its own.
    if (CallersObjectExists(object)) return true;
    STRACE(1, NSCLIENT_SRC, "CNSClientManager::CheckObjectValidity(): the object does not exist.");
  } catch (const CORBA::Exception& ex) {
    STRACE(1, NSCLIENT_SRC, "CNSClientManager::CheckObjectValidity(): %1", StatusOf(ex).text());
  } catch (...) {
    STRACE(1, NSCLIENT_SRC, "CNSClientManager::CheckObjectValidity(): unexpected exception.");
  }
  return false;
}
