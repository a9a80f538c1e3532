// Exported functions that create, share, reconnect, check, query and end a
// service handle.
#include <mutex>
#include <new>
#include <string>

#include "cluster_info.h"
#include "factorymgr.h"
#include "manager.h"
#include "nsclient.h"
#include "trace.h"

namespace {

// Creates the manager with `settings` and connects it with `serverKey`.
int InitHandle(CORBA::ORB_ptr orb, NSHandle* handle, const char16_t* serverKey,
               const ClientSettings& settings, NSEventCallback callback, void* context) {
  CNSClientManager* manager =
      new (std::nothrow) CNSClientManager(CORBA::ORB::_duplicate(orb), settings, callback, context);
  if (manager == nullptr) return 0;
  *handle = manager;
  // The ORB-wide default code sets are set once, before the first remote
  // call of any handle, and never while handles are at work.
  static std::once_flag codeSets;
  std::call_once(codeSets, [] { TEVSSimpleFactoryMgr::EnsureDefaultWCharCodeSet(); });
  const Status status = manager->CallConnect(serverKey);
  manager->Record(status);
  manager->DeliverEvents();
  return status.ok() ? 1 : 0;
}

}  // namespace

int NS_InitNameService(CORBA::ORB_ptr orb, NSHandle* handle, const char16_t* serverKey,
                       bool startThread) {
  STRACE(2, NSDLL_SRC, "NS_InitNameService");
  CORBA::ORB_var ownedOrb = orb;
  if (handle == nullptr) return 0;
  ClientSettings settings = ClientSettings::FromEnvironment();
  settings.backgroundThread = startThread;
  return InitHandle(orb, handle, serverKey, settings, nullptr, nullptr);
}

void NS_InitOptions(NSOptions* options) {
  if (options != nullptr) *options = ClientSettings::UnsetOptions();
}

int NS_InitNameServiceWithOptions(CORBA::ORB_ptr orb, NSHandle* handle, const char16_t* serverKey,
                                  const NSOptions* options) {
  STRACE(2, NSDLL_SRC, "NS_InitNameServiceWithOptions");
  CORBA::ORB_var ownedOrb = orb;
  if (handle == nullptr) return 0;
  *handle = nullptr;
  const NSOptions unset = ClientSettings::UnsetOptions();
  if (options == nullptr) options = &unset;
  ClientSettings settings;
  std::string why;
  if (!ClientSettings::FromOptions(*options, settings, why)) {
    STRACE(0, NSDLL_SRC, "NS_InitNameServiceWithOptions(): invalid options: %1", why);
    return 0;
  }
  return InitHandle(orb, handle, serverKey, settings, options->eventCallback,
                    options->eventContext);
}

NSHandle NS_DuplicateNameService(NSHandle handle) {
  STRACE(2, NSDLL_SRC, "NS_DuplicateNameService");
  if (handle != nullptr) {
    const int count = handle->addRef();
    STRACE(2, NSDLL_SRC, "NS_DuplicateNameService %1", count);
  }
  return handle;
}

void NS_ReleaseNameService(NSHandle* handle) {
  STRACE(2, NSDLL_SRC, "NS_ReleaseNameService");
  if (handle == nullptr || *handle == nullptr) return;
  STRACE(2, NSDLL_SRC, "NS_ReleaseNameService %1", (*handle)->getCount());
  (*handle)->release();
  *handle = nullptr;
}

int NS_TermNameService(NSHandle* handle) {
  STRACE(2, NSDLL_SRC, "NS_TermNameService");
  if (handle == nullptr) return 0;
  if (*handle == nullptr) return 1;
  (*handle)->Term();
  if ((*handle)->release() < 1) STRACE(2, NSDLL_SRC, "NS_TermNameService completely released");
  *handle = nullptr;
  return 1;
}

bool NS_CheckValidity(NSHandle handle, CORBA::Object_ptr object) {
  CORBA::Object_var owned = object;
  if (handle == nullptr) return false;
  // The caller's own object: neither the handle's lock, nor its connection,
  // nor the calling thread's error record is involved.
  return handle->CheckObjectValidity(object);
}

int NS_Reconnect(NSHandle handle, const char16_t* serverKey) {
  if (handle == nullptr) return 0;
  const Status status = handle->CallReconnect(serverKey);
  handle->Record(status);
  handle->DeliverEvents();
  return status.ok() ? 1 : 0;
}

int NS_GetLastError(NSHandle handle, uint32_t* code, char16_t* buffer, int size) {
  if (handle == nullptr) return 0;
  // The calling thread's own record: no lock is needed.
  const ErrorRecord record = handle->LastError();
  if (code != nullptr) *code = record.code;
  CopyStringN(buffer, size, record.text.c_str(), size);
  return 1;
}

namespace {

// Copies `name` into the caller's buffer, or records code 21 when it does
// not fit with its terminator (so a size of 0 always gives code 21).
bool CopyName(NSHandle handle, const SWCharString& name, char16_t* buffer, int size) {
  if (static_cast<long long>(name.length()) >= size) {
    handle->Record(Status(NS_ERR_BUFFER_TOO_SMALL));
    return false;
  }
  CopyStringN(buffer, size, name.c_str(), size);
  return true;
}

}  // namespace

bool NS_GetCMSName(NSHandle handle, char16_t* buffer, int size) {
  if (handle == nullptr || buffer == nullptr || size < 0) return false;
  return CopyName(handle, handle->GetLastConnection(), buffer, size);
}

bool NS_GetClusterName(NSHandle handle, char16_t* buffer, int size) {
  if (handle == nullptr || buffer == nullptr || size < 0) return false;
  return CopyName(handle, handle->GetClusterName(), buffer, size);
}
