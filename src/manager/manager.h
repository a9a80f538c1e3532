// CNSClientManager: the object behind every service handle. It owns the
// ORB duplicate, the connection to the name server, the cluster record,
// the server factory cache, the names-object tree, the background thread,
// two locks and the last-error record. Its members are defined one area
// per source file in this directory.
#ifndef NSCLIENT_MANAGER_MANAGER_H
#define NSCLIENT_MANAGER_MANAGER_H

#include <omniORB4/CORBA.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "clustercache.h"
#include "containers.h"
#include "implserv.hh"
#include "namepath.h"
#include "names_tree.h"
#include "nsext.hh"
#include "nsclient.h"
#include "nskey.h"
#include "refcount.h"
#include "server_key.h"
#include "settings.h"
#include "swstring.h"
#include "threads.h"

// The standard text of error code c is message NS_ERROR_MESSAGE_BASE + c.
constexpr unsigned NS_ERROR_MESSAGE_BASE = 47520;

using ResultList = SIArray<Naming_Context_Info>;

// A last-error record: the code and its text (empty text: the standard
// text of the code).
struct ErrorRecord {
  uint32_t code = 0;
  SWCharString text;
};

class CNSClientManager : public CRefCount {
 public:
  class CNSClientThread;
  class ClusterInfo;

  // Takes ownership of `orb` (released before the constructor returns).
  CNSClientManager(CORBA::ORB_ptr orb, bool startThread);
  ~CNSClientManager() override;

  // --- lifecycle and error record (lifecycle.cc) ---
  void Init();
  bool Term();
  // Checks a reference of the name server (root context, factory): a
  // communication failure on it loses the connection.
  bool CheckValidity(CORBA::Object_ptr object);
  // Checks a reference of a caller's object: its failures are recorded but
  // say nothing about the name server, so the connection stays.
  bool CheckObjectValidity(CORBA::Object_ptr object);
  // Records `ex`. With `fromNameServer`, a COMM_FAILURE or TRANSIENT (a
  // refused connection or a timed-out call) also loses the connection.
  void SetCORBAError(const CORBA::Exception& ex, bool fromNameServer = true);
  // The connection is gone: not connected any more, and the server reached
  // is demoted in the cluster record.
  void LoseConnection();
  void ClearError();
  SWCharString GetErrorMessage(uint32_t code);
  SWCharString GetLastErrorText();
  bool NeedsReconnect();
  uint32_t GetLastErrorCode();
  // Records code 2 with "<function> : <step>:<standard text of 2>".
  void SetGenericError(const char* function, const char* step);
  // Records `code` with its standard text.
  void SetError(uint32_t code);
  void SetError(uint32_t code, const SWCharString& text);
  // Records code 45: a call failed because the handle is not connected.
  void SetNotConnectedError();
  bool HasThread();
  // The calling thread's error record on this manager: every thread sees
  // the outcome of its own last call, and the background thread's errors
  // never reach a caller.
  ErrorRecord& ThreadError();

  // --- bounded remote calls (lifecycle.cc) ---
  // Sets the timeout of the name-server reference `object` for the next
  // remote call made through it (see CallBudget).
  void Bound(CORBA::Object_ptr object);
  // `object` narrowed to a naming context, with its timeout set.
  CosNaming::NamingContext_ptr NarrowContext(CORBA::Object_ptr object);
  // True when a walk should end early: the handle is terminating or has
  // lost its connection.
  bool ShouldStopWalk();

  // Runs `body`, the remote part of an operation, recording any exception:
  // a CORBA exception through SetCORBAError, anything else as code 2 with
  // `function` and the step label current at the time.
  template <typename Body>
  void Recorded(const char* function, const char* const& step, Body&& body) {
    try {
      body();
    } catch (const CORBA::Exception& ex) {
      SetCORBAError(ex);
    } catch (...) {
      SetGenericError(function, step);
    }
  }

  // --- background thread and bulk re-registration (client_thread.cc) ---
  bool VerifyNameService();
  bool CheckAllObjects();
  bool CheckObjects(CORBA::Object_ptr start, NameObjNode* node, const NamePath& parentPath);
  // True when the binding that a replay of `node` at `path` would make is
  // in place.
  bool CheckLeaf(CosNaming::NamingContext_ptr root, NameObjNode* node, const NamePath& path);
  bool ReregisterAll();
  bool UnregisterAll();

  // --- connection driver (connection.cc) ---
  bool DoConnection(const char16_t* serverKey);
  // True for an empty key and for the key of the current target.
  bool IsCurrentTarget(const SWCharString& key);
  // Makes `key` the target: disconnects from the current server and forgets
  // which server it was. A key that names no target records code 35 and
  // changes nothing (false).
  bool ReplaceTarget(const SWCharString& key);
  // Checks that the root context answers; when it does not, the
  // connection is lost (see LoseConnection).
  bool CheckConnection();
  static bool ParseServerKey(const SWCharString& key, SWCharStringCI& proxyPart, uint32_t& keyType,
                             SWCharStringCI& target);
  bool GetDefaultNameService();
  bool GetNameServiceViaObjectKey(const SWCharString& key);
  bool IsConnected();
  // Shared tail of every connect routine: adopts `object` as the root
  // context when it is one (a nil object keeps the old root), then decides
  // whether the handle is connected (code 45 when not).
  void AdoptRootContext(CORBA::Object_ptr object, const char*& step);

  // --- cluster membership (cluster.cc) ---
  bool ConnectViaCluster(const SWCharString& target);
  void GetZEZClusterMembers(const SWCharString& name, SIArray<SWCharStringCI>& members,
                            bool refresh);
  void InvalidateServer(const SWCharString& serverName, bool persist);
  void InvalidateServers(const SISet<SWCharStringCI>& names, bool save);
  SWCharString GetClusterName();

  // --- factory acquisition and verification (factory.cc) ---
  bool DoConnectToZez(const SWCharString& name);
  void GetZEZFactory(ImplServ::TEVSFactory_out factory, const SWCharString* name);
  bool VerifyConnection(const SWCharString& name);
  bool QueryClusterServers(SWCharString& clusterName);
  void Disconnect();
  SWCharString GetLastConnection();

  // --- register and reregister (register.cc) ---
  // Object arguments of the naming operations are borrowed: an operation
  // keeps its own duplicate while it runs.
  CosNaming::NamingContext_ptr GetRootContext();
  bool Register(const NamePath& context, const NamePath& name, CORBA::Object_ptr object,
                bool isNewContext);
  bool Reregister(const NamePath& context, const NamePath& name, CORBA::Object_ptr object,
                  bool isContext);

  // --- unregister, rename, resolve, listing (naming_ops.cc) ---
  bool Unregister(const NamePath& context, const NamePath& name);
  bool Rename(const NamePath& context, const NamePath& oldName, const NamePath& newName);
  CORBA::Object_ptr Resolve(const NamePath& key);
  CORBA::Object_ptr Resolve(CORBA::Object_ptr start, const NamePath& key);
  // Runs `operation` on `root` with `name`; when it fails because a context
  // on the way is missing, creates the missing contexts and runs it once
  // more (missing_contexts.cc).
  template <typename Operation>
  void WithMissingContexts(CosNaming::NamingContext_ptr root, const CosNaming::Name& name,
                           Operation&& operation);
  void CreateMissingContexts(CosNaming::NamingContext_ptr root, const CosNaming::Name& name,
                             const CosNaming::Name& rest);
  bool List_Next_N_Children(CORBA::Object_ptr context, CORBA::ULong count,
                            CosNaming::BindingList_out list,
                            CosNaming::BindingIterator_var& iterator);

  // --- names-object tree (tree_update.cc); `object` is borrowed ---
  void UpdateNamesObjectTree(const NamePath& context, const NamePath& name,
                             CORBA::Object_ptr object, bool replay, bool unregister);

  // --- search (search.cc) ---
  bool Search(CORBA::Object_ptr context, const NamePath& key, ResultList*& results);
  bool FirstPassSearch(CORBA::Object_ptr context, const NamePath& key, ResultList*& results);
  bool SecondPassSearch(CORBA::Object_ptr context, const NamePath& basePath, const NamePath& key,
                        ResultList*& results);

  // Fields, in declaration order. Guarded by m_mutex except m_pThread.
  CORBA::ORB_ptr m_orb;
  CosNaming::NamingContext_ptr m_rootContext;
  std::shared_ptr<CNSClientThread> m_pThread;
  bool m_connected;
  bool m_startThread;
  SWCharStringCI m_lastConnection;
  SWCharStringCI m_serverKey;
  SWCharStringCI m_proxyPart;
  uint32_t m_keyType;
  ClusterInfo* m_pClusterInfo;
  SIMap<SWCharStringCI, ImplServ::TEVSFactory_var> m_factories;
  NameObjNode* m_namesObjTree;
  JTCRecursiveMutex m_mutex;
  JTCRecursiveMutex m_threadMutex;
  CAPSClusterCacheManager m_clusterCache;
  // Read from the environment at construction.
  ClientSettings m_settings;
  // The timeout last set on m_rootContext (0: none yet); guarded by m_mutex.
  uint32_t m_rootTimeoutMs = 0;
  // Set by Term: walks and member loops end early.
  std::atomic<bool> m_stopping{false};
  // Guards m_lastConnection for readers that must not wait for m_mutex;
  // writers hold m_mutex too.
  std::mutex m_statusMutex;
  // Tells the error records of this manager from those of other managers.
  const uint64_t m_serial;

 private:
  template <typename RemoteStep>
  bool Publish(const char* function, const char* leafMessage, const NamePath& context,
               const NamePath& name, CORBA::Object_ptr treeObject, RemoteStep&& remote);
  void SecondPassWalk(CosNaming::NamingContext_ptr context, const NamePath& basePath,
                      const NamePath& key, ResultList*& results,
                      SIArray<CORBA::Object_ptr>& descent);
  CosNaming::NamingContext_ptr NarrowRoot(CosNaming::NamingContext_ptr root,
                                          const char* leafMessage);
  bool ReregisterSubtree(NameObjNode* node, const NamePath& parentPath);
  bool UnregisterSubtree(NameObjNode* node, const NamePath& parentPath);
  // Applies the host normalisation of server keys to m_serverKey.
  void NormaliseServerKey();
};

using ManagerLock = std::lock_guard<JTCRecursiveMutex>;

// Trace sources.
#define NSCLIENT_SRC "nsclient"
#define NSDLL_SRC "nsdll"

#endif
