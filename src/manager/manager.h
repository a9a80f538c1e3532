// CNSClientManager: the object behind every service handle. It owns the
// ORB duplicate, the connection to the name server, the cluster record,
// the server factory cache, the names-object tree and the background
// thread.
//
// Locks:
// - m_mutex, the handle's lock, is taken exactly once per exported call
//   (the Call* members, calls.cc) and once per step of the background
//   thread (client_thread.cc, tree_walk.cc). Every other member that needs
//   it says so (REQUIRES) and never takes it; Clang's -Wthread-safety
//   checks this.
// - m_statusMutex guards the name of the server reached, which
//   NS_GetCMSName reads without waiting for a call in progress.
// - m_threadMutex guards the background thread's handle while the thread
//   is started and stopped.
// - The cluster record (cluster_info.h) has its own lock, taken after
//   m_mutex.
// Error records: operations return a Status; the exported function writes
// it into the calling thread's record (error_record.cc).
#ifndef NSCLIENT_MANAGER_MANAGER_H
#define NSCLIENT_MANAGER_MANAGER_H

#include <omniORB4/CORBA.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "clustercache.h"
#include "containers.h"
#include "events.h"
#include "host_addresses.h"
#include "implserv.hh"
#include "namepath.h"
#include "names_tree.h"
#include "nsclient.h"
#include "nsext.hh"
#include "nskey.h"
#include "object_suffix.h"
#include "refcount.h"
#include "server_key.h"
#include "settings.h"
#include "status.h"
#include "swstring.h"
#include "thread_annotations.h"
#include "threads.h"

// The standard text of error code c is message NS_ERROR_MESSAGE_BASE + c.
constexpr unsigned NS_ERROR_MESSAGE_BASE = 47520;

using ResultList = SIArray<Naming_Context_Info>;

// A last-error record: the code and its text.
struct ErrorRecord {
  uint32_t code = 0;
  SWCharString text;  // empty: the standard text of the code
};

class CNSClientManager : public CRefCount {
  // The handle's lock (see the top of this file); declared first so that
  // every annotation below can name it.
  mutable TimedMutex m_mutex;

 public:
  class CNSClientThread;
  class ClusterInfo;

  // Takes ownership of `orb` (released before the constructor returns).
  CNSClientManager(CORBA::ORB_ptr orb, bool startThread);
  // With the given settings, and the event callback set before anything
  // happens.
  CNSClientManager(CORBA::ORB_ptr orb, const ClientSettings& settings, NSEventCallback callback,
                   void* context);
  ~CNSClientManager() override;

  // --- exported calls (calls.cc) ---
  // Each opens the call's budget (call_budget.h), takes the handle's lock
  // once, waiting at most until the budget's deadline, applies the
  // reconnect-and-retry rule where the call has it, and returns the result.
  Status CallConnect(const char16_t* serverKey) EXCLUDES(m_mutex);
  Status CallReconnect(const char16_t* serverKey) EXCLUDES(m_mutex);
  // A nil `object` creates a naming context. Objects are borrowed.
  Status CallRegister(const NamePath& context, const NamePath& name, CORBA::Object_ptr object)
      EXCLUDES(m_mutex);
  Status CallReregister(const NamePath& context, const NamePath& name, CORBA::Object_ptr object,
                        bool isContext) EXCLUDES(m_mutex);
  // NS_Reregister: the context test of `object` (NarrowCallersContext),
  // then the reregistration, within one call timeout. The context test's
  // CORBA exceptions reach the caller.
  Status CallReregister(const NamePath& context, const NamePath& name, CORBA::Object_ptr object)
      EXCLUDES(m_mutex);
  Status CallUnregister(const NamePath& context, const NamePath& name) EXCLUDES(m_mutex);
  Status CallRename(const NamePath& context, const NamePath& oldName, const NamePath& newName)
      EXCLUDES(m_mutex);
  // `results` holds the matches only when the result is ok.
  Status CallFind(const NamePath& context, const NamePath& pattern, ResultList& results)
      EXCLUDES(m_mutex);
  Status CallReregisterAll() EXCLUDES(m_mutex);
  Status CallUnregisterAll() EXCLUDES(m_mutex);
  // Stops the background thread, disconnects and forgets the
  // registrations. The handle stays usable by other holders of it: their
  // calls connect again, without a thread and without recording names.
  void Term() EXCLUDES(m_mutex);

  // --- without the handle's lock (lifecycle.cc, error_record.cc) ---
  // True when a caller's `object` is not nil and exists. Its failures say
  // nothing about the name server: the connection stays as it is.
  bool CheckObjectValidity(CORBA::Object_ptr object);
  // --- a caller's objects (caller_objects.cc), without the handle's lock ---
  // Each asks the object through a proxy of its own that has the call
  // timeout (what is left of the call's budget), so the caller's reference
  // keeps its settings. CORBA exceptions reach the caller.
  // `object` narrowed to a naming context; nil when it is none.
  CosNaming::NamingContext_ptr NarrowCallersContext(CORBA::Object_ptr object);
  // True when `object` is not nil and exists.
  bool CallersObjectExists(CORBA::Object_ptr object);
  // Writes `status` into the calling thread's error record on this handle.
  void Record(const Status& status);
  // The calling thread's error record on this handle, with the standard
  // text filled in.
  ErrorRecord LastError();
  static SWCharString GetErrorMessage(uint32_t code);
  SWCharString GetLastConnection();
  SWCharString GetClusterName();
  bool HasThread();

  // --- events and connection state (events_state.cc) ---
  void SetEventCallback(NSEventCallback callback, void* context);
  // Delivers the events posted so far. Called by the exported functions
  // and the background thread when they hold no lock of the handle.
  void DeliverEvents();
  // Whether the handle is connected and to which server, as of the last
  // call or step that ended; never waits for a call in progress.
  void ConnectionState(bool& connected, SWCharString& server);

  // --- exact lookup and listing (listing.cc) ---
  Status CallResolve(const NamePath& path, CORBA::Object_var& result) EXCLUDES(m_mutex);
  // The bindings directly in the context at `context`, listed 10 at a time.
  Status CallList(const NamePath& context, ResultList& results) EXCLUDES(m_mutex);

 private:
  friend struct ManagerTestAccess;  // tests/support: reads the tree

  // Where a reference of the name server came from; the loss rule needs it.
  enum class Origin {
    kRoot,         // the root context
    kFactory,      // a server's factory
    kThroughRoot,  // a context or iterator obtained through the root
  };
  // A system exception on a name-server reference, already judged by the
  // loss rule; unwinds to the operation's Guarded().
  struct RemoteFailure {
    Status status;
    // False when the reference belongs to another server than the name
    // server (a context bound from elsewhere).
    bool nameServer = true;
  };

  // The timeout of a call on a caller's object (caller_objects.cc).
  uint32_t CallerTimeoutMs() const;
  // Takes the handle's lock at the start of an exported call, waiting at
  // most until the call's deadline (calls.cc).
  bool Enter() TRY_ACQUIRE(true, m_mutex);
  Status FindOnce(const NamePath& context, const NamePath& pattern, ResultList& results)
      REQUIRES(m_mutex);

  // --- remote calls, loss and results (remote.cc, remote.h) ---
  template <typename Call>
  decltype(auto) Remote(CORBA::Object_ptr ref, Origin origin, Call&& call) REQUIRES(m_mutex);
  // True when `ref` of `origin` belongs to the name server reached: the
  // root, the factory, or a reference on one of the root's endpoints. Reads
  // the endpoints' addresses learnt when the server was reached; never
  // looks a host name up.
  bool IsNameServerReference(CORBA::Object_ptr ref, Origin origin) REQUIRES(m_mutex);
  // The timeout of the next call on a reference of another server, set on
  // it: what is left of the call's budget, at most the call timeout, also
  // inside a walk. Returns it.
  uint32_t ApplyForeignTimeout(CORBA::Object_ptr ref) REQUIRES(m_mutex);
  // The IIOP endpoints ("host:port") of `object`, whose host names are
  // looked up (once per handle and name) within the call's budget.
  std::vector<SWCharString> LearnEndpoints(CORBA::Object_ptr object) REQUIRES(m_mutex);
  // An IIOP endpoint as a profile writes it: the host's text unconverted.
  struct WireEndpoint {
    std::string host;
    CORBA::UShort port;
  };
  static std::vector<WireEndpoint> WireEndpoints(CORBA::Object_ptr object);
  // True when a profile of `object` names one of `endpoints` exactly.
  static bool OnWireEndpoint(CORBA::Object_ptr object, const std::vector<WireEndpoint>& endpoints);
  // The deadline of a host-name lookup: the call's deadline, else one call
  // timeout from now.
  CHostAddresses::Clock::time_point LookupDeadline() const;
  template <typename Body>
  Status Guarded(const char* function, const char* const& step, Body&& body) REQUIRES(m_mutex);
  // The timeout of the next remote call on `ref`, set on it; returns it.
  uint32_t ApplyTimeout(CORBA::Object_ptr ref) REQUIRES(m_mutex);
  // The one rule: does `ex`, raised by a call on a reference of the name
  // server (`nameServer`, see IsNameServerReference) that had `timeoutMs`,
  // mean that the name server is lost?
  bool IsNameServerLoss(const CORBA::SystemException& ex, bool nameServer, uint32_t timeoutMs) const
      REQUIRES(m_mutex);
  Status StatusOf(const CORBA::Exception& ex) const;
  Status GenericError(const char* function, const char* step) const;
  static Status NotConnected();
  // Narrows a name-server reference to a naming context (the narrow may
  // ask the server).
  CosNaming::NamingContext_ptr NarrowContext(CORBA::Object_ptr object, Origin origin)
      REQUIRES(m_mutex);
  // The connection is gone: not connected any more, and the server reached
  // is demoted in the cluster record.
  void LoseConnection(const Status& why) REQUIRES(m_mutex);
  // After a failed first attempt: reconnects when the failure may be cured
  // by it and the budget lasts; true when a second attempt should run. A
  // reconnect that fails becomes the call's outcome in `status`.
  bool RetryAfter(Status& status) REQUIRES(m_mutex);
  // True when the background thread, on whose thread this runs, is asked
  // to stop (false on every other thread).
  bool StopRequested() const;

  // --- connection driver (connection.cc) ---
  Status DoConnection(const char16_t* serverKey) REQUIRES(m_mutex);
  bool IsCurrentTarget(const SWCharString& key) REQUIRES(m_mutex);
  Status ReplaceTarget(const SWCharString& key) REQUIRES(m_mutex);
  // Checks that the root context answers; when it does not, the
  // connection is lost.
  bool CheckConnection() REQUIRES(m_mutex);
  Status GetDefaultNameService() REQUIRES(m_mutex);
  Status GetNameServiceViaObjectKey(const SWCharString& key) REQUIRES(m_mutex);
  // Adopts `object` as the root context when it is one (nil keeps the old
  // root), then checks that it answers: code 45 when it does not.
  Status AdoptRootContext(CORBA::Object_ptr object, Origin origin) REQUIRES(m_mutex);
  Status GetRootContext(CosNaming::NamingContext_var& root) REQUIRES(m_mutex);
  void Disconnect() REQUIRES(m_mutex);

  // --- cluster membership (cluster_connect.cc, cluster_info.cc) ---
  Status ConnectViaCluster(const SWCharString& target) REQUIRES(m_mutex);
  Status GetZEZClusterMembers(const SWCharString& name, SIArray<SWCharStringCI>& members,
                              bool refresh) REQUIRES(m_mutex);
  void InvalidateServer(const SWCharString& serverName, bool persist) REQUIRES(m_mutex);
  void InvalidateServers(const SISet<SWCharStringCI>& names, bool save) REQUIRES(m_mutex);

  // --- factory acquisition and verification (factory.cc) ---
  Status DoConnectToZez(const SWCharString& name) REQUIRES(m_mutex);
  Status GetZEZFactory(const SWCharString& name, ImplServ::TEVSFactory_var& factory)
      REQUIRES(m_mutex);
  Status VerifyConnection(const SWCharString& name) REQUIRES(m_mutex);
  Status QueryClusterServers(SWCharString& clusterName, bool& found) REQUIRES(m_mutex);

  // --- register and reregister (register.cc) ---
  using Binding = NameObjNode::Binding;
  Status Register(const NamePath& context, const NamePath& name, CORBA::Object_ptr object,
                  bool isNewContext) REQUIRES(m_mutex);
  Status Reregister(const NamePath& context, const NamePath& name, CORBA::Object_ptr object,
                    bool isContext) REQUIRES(m_mutex);

  // --- unregister, rename, resolve (naming_ops.cc) ---
  Status Unregister(const NamePath& context, const NamePath& name) REQUIRES(m_mutex);
  // Unbinds the wire name `name` and records the withdrawal.
  Status UnregisterName(const CosNaming::Name& name) REQUIRES(m_mutex);
  Status Rename(const NamePath& context, const NamePath& oldName, const NamePath& newName)
      REQUIRES(m_mutex);
  // Resolves `key` below the root (the empty key: the root itself).
  Status Resolve(const NamePath& key, CORBA::Object_var& result) REQUIRES(m_mutex);
  // Lists the next `count` bindings of `context` (consumed): with a nil
  // `iterator` the first ones, which may give an iterator for the rest;
  // else the next ones of `iterator`.
  Status List_Next_N_Children(CORBA::Object_ptr context, CORBA::ULong count,
                              CosNaming::BindingList_var& list,
                              CosNaming::BindingIterator_var& iterator) REQUIRES(m_mutex);
  Status ListOnce(const NamePath& context, ResultList& results) REQUIRES(m_mutex);
  // Runs `operation` on `root` with `name`; when it fails because a context
  // on the way is missing, creates the missing contexts and runs it once
  // more (missing_contexts.h).
  template <typename Operation>
  void WithMissingContexts(CosNaming::NamingContext_ptr root, const CosNaming::Name& name,
                           Operation&& operation) REQUIRES(m_mutex);
  void CreateMissingContexts(CosNaming::NamingContext_ptr root, const CosNaming::Name& name,
                             const CosNaming::Name& rest) REQUIRES(m_mutex);

  // --- one entry on the server, and its outcome in the tree
  // (tree_update.cc) ---
  // Binds `name` (a wire name without the object suffix) as `binding`:
  // `replace` rebinds, and takes a context that is there already as made.
  // An object's suffix is appended to `name` for the call and taken off
  // again.
  Status MakeEntry(const char* function, CosNaming::Name& name, Binding binding,
                   CORBA::Object_ptr object, bool replace) REQUIRES(m_mutex);
  Status RemoveEntry(const char* function, const CosNaming::Name& name) REQUIRES(m_mutex);
  // Records what `status` says the server now holds (names_tree.h).
  void RecordRegistration(const CosNaming::Name& name, Binding binding, CORBA::Object_ptr object,
                          const Status& status) REQUIRES(m_mutex);
  void RecordWithdrawal(const CosNaming::Name& name, const Status& status) REQUIRES(m_mutex);
  bool Recording() const REQUIRES(m_mutex);
  // A wire name as a dotted path, for trace lines.
  static SWCharString DisplayName(const CosNaming::Name& name);

  // --- search (search.cc) ---
  // Results are kept only when the search succeeds.
  Status Search(CosNaming::NamingContext_ptr context, const NamePath& key, ResultList& results)
      REQUIRES(m_mutex);
  Status FirstPassSearch(CosNaming::NamingContext_ptr context, const NamePath& key,
                         ResultList& results) REQUIRES(m_mutex);
  Status SecondPassSearch(CosNaming::NamingContext_ptr context, const NamePath& basePath,
                          const NamePath& key, ResultList& results) REQUIRES(m_mutex);
  void SecondPassWalk(CosNaming::NamingContext_ptr context, const NamePath& basePath,
                      const NamePath& key, ResultList& results, SIArray<CORBA::Object_ptr>& descent)
      REQUIRES(m_mutex);
  // A failure that leaves a binding out of a search instead of failing it:
  // the object is gone, or the reference is another server's.
  static bool LeftOutOfSearch(const RemoteFailure& failure);
  // Destroys a listing's iterator once the listing ran to its end; after a
  // loss or a stop only the reference is released.
  void DestroyIterator(CosNaming::BindingIterator_var& it) REQUIRES(m_mutex);

  // --- tree walks of the background thread and the bulk calls
  // (tree_walk.cc) ---
  struct NodeOutcome {
    bool failed = false;
    Status status;
    // A caller's object to probe once the lock is given up.
    CORBA::Object_var probe;
  };
  using EntryVisit = NodeOutcome (CNSClientManager::*)(NamesEntry& entry);
  // Runs `visit` for each entry of a snapshot of the tree (only the pending
  // ones with `pendingOnly`), taking the handle's lock for one entry at a
  // time. With `stopAtFailure` the walk ends at the first failed entry;
  // with `needsServer` it ends when the handle is not connected.
  Status WalkEntries(EntryVisit visit, bool pendingOnly, bool stopAtFailure,
                     bool needsServer = true) EXCLUDES(m_mutex);
  // Reads the entry's current state from the tree; false when it is gone.
  bool Refresh(NamesEntry& entry) REQUIRES(m_mutex);
  NodeOutcome CheckEntry(NamesEntry& entry) REQUIRES(m_mutex);
  NodeOutcome ReplayEntry(NamesEntry& entry) REQUIRES(m_mutex);
  NodeOutcome UnregisterEntry(NamesEntry& entry) REQUIRES(m_mutex);
  // Takes the handle's lock for one step of a walk, waiting at most one
  // call timeout.
  bool LockStep() TRY_ACQUIRE(true, m_mutex);
  static Status LockTimeout(uint32_t callTimeoutMs);
  // The background thread's object check of the registrations in place,
  // the replay (of every entry, or of the pending ones) and the bulk
  // unregistration.
  Status CheckAllObjects() EXCLUDES(m_mutex);
  Status ReregisterAll(bool pendingOnly) EXCLUDES(m_mutex);
  Status UnregisterAll() EXCLUDES(m_mutex);
  size_t PendingEntries() EXCLUDES(m_mutex);

  // --- steps of the background thread (thread_steps.cc); each takes the
  // handle's lock once ---
  enum class ProbeResult { kNothingToProbe, kFound, kMissing, kLost, kPending };
  // Resolves one registered binding, chosen by `rotation` so that
  // successive values go round the registrations: one remote call. With
  // pending entries it makes no call and answers kPending.
  ProbeResult Probe(uint64_t rotation) EXCLUDES(m_mutex);
  // Checks the connection and reconnects when it is lost; true when
  // connected afterwards. `reconnected` tells whether it had to.
  bool ConnectionStep(bool& reconnected) EXCLUDES(m_mutex);
  void VerifyStep() EXCLUDES(m_mutex);
  bool Connected() EXCLUDES(m_mutex);
  // Ends the background thread's sleep at once: a call saw the server lost
  // or a registration missing.
  void WakeThread();

  // --- events of the connection and the restore (events_state.cc) ---
  using SteadyClock = std::chrono::steady_clock;
  // The server reached, for events and the state: its name, else the
  // first endpoint of its root context.
  SWCharString CurrentServer() REQUIRES(m_mutex);
  // After a connection was made: NS_EVENT_CONNECTED, or NS_EVENT_FAILED_OVER
  // when another server than the last one reported was reached.
  void NoteConnected() REQUIRES(m_mutex);
  // The connection was lost for `why`: NS_EVENT_LOST, and a restore is
  // owed from now on.
  void NoteLost(const Status& why) REQUIRES(m_mutex);
  // The state that ConnectionState reads.
  void PublishState() REQUIRES(m_mutex);
  // The background thread found `count` registrations missing: a restore
  // is owed from now on.
  void NoteNamesMissing(uint32_t count) EXCLUDES(m_mutex);
  // A replay left every entry in place: NS_EVENT_RESTORED when a restore
  // was owed.
  void NoteReplayDone() EXCLUDES(m_mutex);
  void NoteReplayFailed(const CosNaming::Name& name, const Status& status) REQUIRES(m_mutex);

  // Applies the host normalisation of server keys: the canonical name of
  // the host, looked up once per handle and host within the call's budget.
  SWCharString NormalisedServerKey(const SWCharString& key);

  // Fields. Guarded by m_mutex unless stated otherwise.
  CORBA::ORB_ptr m_orb;  // set at construction, then read only
  CosNaming::NamingContext_ptr m_rootContext GUARDED_BY(m_mutex);
  bool m_connected GUARDED_BY(m_mutex);
  const bool m_startThread;
  // False while the handle has no target: its key named no server.
  bool m_hasTarget GUARDED_BY(m_mutex) = true;
  SWCharStringCI m_serverKey GUARDED_BY(m_mutex);
  SWCharStringCI m_proxyPart GUARDED_BY(m_mutex);
  uint32_t m_keyType GUARDED_BY(m_mutex);
  // Created at construction, released at destruction.
  ClusterInfo* m_pClusterInfo;
  SIMap<SWCharStringCI, ImplServ::TEVSFactory_var> m_factories GUARDED_BY(m_mutex);
  // Null after Term: a handle used after Term records nothing for replay.
  NamesTree* m_namesObjTree GUARDED_BY(m_mutex);
  // The timeout last set on m_rootContext (0: none yet).
  uint32_t m_rootTimeoutMs GUARDED_BY(m_mutex) = 0;
  // The IIOP endpoints ("host:port") of m_rootContext, read when it was
  // adopted; the loss rule compares other references with them.
  std::vector<SWCharString> m_rootEndpoints GUARDED_BY(m_mutex);
  // The same as the root's profiles write them, for the loss rule's fast
  // path (a reference on one of them is the name server's).
  std::vector<WireEndpoint> m_rootWireEndpoints GUARDED_BY(m_mutex);
  // Addresses of the host names met (keys, endpoints, members), each
  // looked up once; has its own lock.
  CHostAddresses m_hosts;
  CAPSClusterCacheManager m_clusterCache;
  const ClientSettings m_settings;
  // The process id and the node authentication id read at initialisation
  // that every object binding of this handle carries.
  const ObjectSuffix m_suffix;

  std::mutex m_threadMutex;
  std::shared_ptr<CNSClientThread> m_pThread;  // guarded by m_threadMutex
  // Set by Term: the background thread's walks and member loops end early.
  // Read only on that thread (StopRequested).
  std::atomic<bool> m_stopping{false};

  std::mutex m_statusMutex;
  SWCharStringCI m_lastConnection;  // guarded by m_statusMutex; written under m_mutex too
  // What ConnectionState reads; guarded by m_statusMutex.
  bool m_stateConnected = false;
  SWCharString m_stateServer;

  // The handle's event callback and the events waiting for it.
  EventHub m_events;
  // The server of the last NS_EVENT_CONNECTED or NS_EVENT_FAILED_OVER.
  SWCharString m_reportedServer GUARDED_BY(m_mutex);
  // Set from a loss or names found missing until the replay that ends it.
  bool m_restoreOwed GUARDED_BY(m_mutex) = false;
  SteadyClock::time_point m_outageSince GUARDED_BY(m_mutex);
  SteadyClock::time_point m_backSince GUARDED_BY(m_mutex);

  // Tells the error records of this manager from those of other managers.
  const uint64_t m_serial;
};

// Serial numbers of the managers alive, which the error records of each
// thread are pruned by (error_record.cc).
uint64_t NewManagerSerial();
void ForgetManagerSerial(uint64_t serial);

// Trace sources.
#define NSCLIENT_SRC "nsclient"
#define NSDLL_SRC "nsdll"

#endif
