// nsclient.h: the exported functions of the nsclient library.
//
// A caller initialises a service handle over its own ORB and a server key,
// registers, searches, renames and unregisters names through it, reads the
// last error after a failed call, and terminates and releases the handle.
// Text is UTF-16 (char16_t) and buffer sizes count UTF-16 units including
// the terminator. int results are 1 for success and 0 for failure.
// Object references passed in are consumed (released) by the function.
#ifndef NSCLIENT_NSCLIENT_H
#define NSCLIENT_NSCLIENT_H

#include <omniORB4/CORBA.h>

#include <cstdint>

#include "nskey.h"

#if defined(NSCLIENT_BUILDING_LIBRARY)
#define NS_EXPORT __attribute__((visibility("default")))
#else
#define NS_EXPORT
#endif

class CNSClientManager;
// Opaque, reference-counted service handle.
typedef CNSClientManager* NSHandle;

// Threads: every function may be called from any thread. Calls on one
// handle run one after another (the background thread's steps included);
// each waits at most the call timeout (NSCLIENT_CALL_TIMEOUT_MS, default
// 10000 ms) for the name server, including the wait for another call of
// the same handle. The error record is per thread: NS_GetLastError reports
// the calling thread's own last call on the handle. A handle must not be
// terminated while another thread still uses it. A background thread probes
// one registration every NSCLIENT_PROBE_INTERVAL_MS (default 1000, 0: no
// probe) and restores lost registrations at once after a miss, a lost
// connection, or a call of any thread that saw either.
//
// Version of this header; the library's project version and its
// pkg-config and CMake package versions are the same.
#define NSCLIENT_VERSION_MAJOR 1
#define NSCLIENT_VERSION_MINOR 1
#define NSCLIENT_VERSION_PATCH 0

// Error codes left by the functions (NS_GetLastError).
enum NSErrorCode : uint32_t {
  NS_OK = 0,                     // no error
  NS_ERR_EXCEPTION = 2,          // an exception that is no CORBA exception
  NS_ERR_COMM_FAILURE = 7,       // connection broken (the handle reconnects)
  NS_ERR_BUFFER_TOO_SMALL = 21,  // the caller's buffer is too small
  NS_ERR_OBJECT_NOT_EXIST = 26,  // the object does not exist
  // another CORBA system exception, among them a refused connection or a
  // timed-out call (the handle reconnects); also a wait for another call
  // of the handle that outlasted the call timeout
  NS_ERR_SYSTEM_EXCEPTION = 31,
  NS_ERR_USER_EXCEPTION = 32,  // another CORBA user exception
  NS_ERR_ALREADY_BOUND = 33,   // the name is already bound
  // the name server cannot proceed (also: no rename extension, or an
  // operation on an object instead of a context)
  NS_ERR_CANNOT_PROCEED = 34,
  // invalid name (also: a null path record, a path with an empty name, a
  // key that names no server)
  NS_ERR_INVALID_NAME = 35,
  NS_ERR_NOT_EMPTY = 36,  // the context is not empty
  NS_ERR_NOT_FOUND = 37,  // the name was not found
  // no factory could be obtained for the server, or a server name matches
  // more than one cluster
  NS_ERR_NO_FACTORY = 44,
  NS_ERR_NOT_CONNECTED = 45,      // not connected, or the root context is not valid
  NS_ERR_SOCKS_NEGOTIATION = 47,  // SOCKS negotiation failure
  NS_ERR_SOCKS_SERVER = 48,       // SOCKS server failure
  // an argument out of its range (only the functions added in 1.1 leave it)
  NS_ERR_INVALID_ARGUMENT = 49,
};

extern "C" {

// --- Handle lifecycle and status ---

// Creates a handle over `orb` (consumed) and connects it with `serverKey`
// (null or empty: the ORB's "NameService" initial reference; see the
// docs/server-keys.md for the key forms). *handle is written whenever the manager could
// be created, also when connecting fails (result 0, reason in the calling
// thread's error record): retry with NS_Reconnect, end with
// NS_TermNameService. A key that names no server ("zez:", "proxy|") gives 0
// with code 35 and a handle without a target: its calls fail with code 45
// until NS_Reconnect gives it a key. With `startThread` a background thread checks the
// connection and the registrations and restores them (interval
// NSCLIENT_CHECK_INTERVAL_MS). Settings are read from the environment here,
// and so is QVNNODEAUTHID: every object the handle binds, replays included,
// carries the value it had at this call; a later change is seen by handles
// initialised after it.
NS_EXPORT int NS_InitNameService(CORBA::ORB_ptr orb, NSHandle* handle, const char16_t* serverKey,
                                 bool startThread);
// Adds a reference to the handle and returns it (null stays null).
NS_EXPORT NSHandle NS_DuplicateNameService(NSHandle handle);
// Drops one reference and sets *handle to null; the last reference
// destroys the handle (a running background thread keeps one until
// NS_TermNameService).
NS_EXPORT void NS_ReleaseNameService(NSHandle* handle);
// Stops and joins the background thread (within the call timeout and a
// moment), disconnects, forgets the registrations, drops the caller's
// reference and sets *handle to null. 0 only for a null `handle` pointer.
// Duplicates of the handle stay usable: their first call connects again;
// they run without a background thread and their registrations are not
// recorded for replay.
NS_EXPORT int NS_TermNameService(NSHandle* handle);
// True when `object` (consumed) is not nil and its object exists, else
// false. Leaves the calling thread's error record as it was and never
// touches the connection.
NS_EXPORT bool NS_CheckValidity(NSHandle handle, CORBA::Object_ptr object);
// Connects again. Null or empty `serverKey`, or the current key: the
// current target (a connected handle first checks that its server still
// answers). Another key replaces the target: the handle leaves the old
// server first; when the new one cannot be reached the result is 0 and
// the handle stays disconnected. A key that names no server: 0, code 35,
// nothing changed.
NS_EXPORT int NS_Reconnect(NSHandle handle, const char16_t* serverKey);
// The calling thread's last error on this handle: its code into *code (if
// not null) and its text cut to `size` units (nothing is written for a size
// below 1). Reading leaves the record as it is; never waits for other calls.
NS_EXPORT int NS_GetLastError(NSHandle handle, uint32_t* code, char16_t* buffer, int size);
// The server the handle reached by server or cluster name (empty when it
// connected by reference or not yet). False with code 21, the buffer
// untouched, when the name and its terminator do not fit (always for size
// 0); false without a code for a null handle or buffer or a negative size.
// Never waits for other calls.
NS_EXPORT bool NS_GetCMSName(NSHandle handle, char16_t* buffer, int size);
// The cluster of the server reached ("@name", empty when none); as
// NS_GetCMSName.
NS_EXPORT bool NS_GetClusterName(NSHandle handle, char16_t* buffer, int size);
// No effect.
NS_EXPORT void NS_PrintNameServerContent(void);

// --- Registration ---
// Paths: `context` from the root, `name` relative to it; records are not
// kept. A backslash escapes "." or "\" inside a name. A null record, a path
// with an empty name, or an empty context with an empty name fails with
// code 35 before anything is sent. After code 7 or 44, or when not
// connected, the call reconnects and tries once more within its call
// timeout. Missing intermediate contexts are created.
// What the handle records for replay (docs/recovery.md states the whole model):
// a call the server made is kept in place; a call the server refused with a
// naming exception (codes 33 to 37) or NO_PERMISSION records nothing; a
// call without a definite answer (not connected, 7, 44, a timeout) is kept
// as pending and made once a server is back. Names are compared exactly.

// Binds `object` (consumed) under context + name + process id + node
// authentication id (QVNNODEAUTHID as read by NS_InitNameService, or
// "emptynodeid"); a nil object creates a naming context at context + name.
// The process id is the calling process's, also in the child of a fork()
// (read once, and again after each fork). Already bound: code 33.
NS_EXPORT int NS_Register(NSHandle handle, const NCKey* context, const NCKey* name,
                          CORBA::Object_ptr object);
// Binds `object` (consumed) over whatever is bound there; a naming context
// is bound as a context under context + name. The context test may call
// the object's server, within the call timeout and through a proxy of the
// library's own (the caller's reference keeps its settings): an ORB
// exception from it (TIMEOUT for a server that does not answer) reaches
// the caller.
NS_EXPORT int NS_Reregister(NSHandle handle, const NCKey* context, const NCKey* name,
                            CORBA::Object_ptr object);
// Removes the binding of context + name (code 37 when there is none), and
// with it the handle's registrations at and below it. An unregistration
// without a definite answer is made once a server is back.
NS_EXPORT int NS_Unregister(NSHandle handle, const NCKey* context, const NCKey* name);
// Renames context + oldName to context + newName through the server's
// rename extension (code 34 without it); the handle's registrations at and
// below the old name move to the new one. Contexts on the way to the new
// name are created only when the old name exists.
NS_EXPORT int NS_Rename(NSHandle handle, const NCKey* context, const NCKey* oldName,
                        const NCKey* newName);
// No effect; returns 0.
NS_EXPORT int NS_AddNextContext(void);

// --- Search and bulk operations ---

// Finds the bindings below `context` that match `pattern` ("%" wildcards,
// see docs/search.md). On 1, *items is an array of *count records owned by
// the caller (free it with NS_Release). 0 with code 0: the walk found
// nothing that matched. 0 with code 37: `context` is not bound, or the
// pattern's fixed part (its names before the first name holding a "%",
// or the whole pattern without one) is not bound below it as written (the
// two are not told apart here; NS_ResolveName of the context tells them
// apart). 0 with another code: the search failed (never a partial list).
// A context of another server that is dead or does not answer is left
// out, within the call timeout. A null record is code 35. Listed names
// appear escaped in result paths. Both out-pointers must be valid.
NS_EXPORT int NS_FindNSItems(NSHandle handle, const NCKey* context, const NCKey* pattern,
                             Naming_Context_Info** items, uint32_t* count);
// Frees an array of NS_FindNSItems with the references it holds; sets
// *items to null.
NS_EXPORT int NS_Release(Naming_Context_Info** items);
// Makes every registration and pending unregistration of the handle again.
// Each remote call gets the whole call timeout. True when every entry ended
// in place (an unregistration that finds nothing bound is done); false with
// the code of the first failure. A registration the server now refuses is
// dropped from the handle.
NS_EXPORT bool NS_ReregisterAll(NSHandle handle);
// Withdraws every registration of the handle. True when every name ended
// unbound (or was not bound); without a server they are withdrawn once one
// is back, and the result is false.
NS_EXPORT bool NS_UnregisterAll(NSHandle handle);

// ===== Added in 1.1: options, events, state, texts, resolve and list =====
// None of these changes what the functions above do.

// The standard text of `code` (as NS_GetLastError gives it for a record
// without a text of its own), in static storage: never null, never freed,
// the same for every call. A code the library does not know gives
// "unknown error code". Thread-safe; no handle needed.
NS_EXPORT const char16_t* NS_ErrorText(uint32_t code);

// --- Options in code ---
// A field left at NS_OPTION_UNSET takes its environment variable, and
// without one (or with a malformed one) the default. So a program's own
// setting wins over the environment, and the environment over the default.
#define NS_OPTION_UNSET (-1)

// Event kinds, in NSEvent::type.
enum NSEventType : uint32_t {
  // A connection to a name server was made: `server`, `cluster`.
  NS_EVENT_CONNECTED = 1,
  // The connection to the name server was lost: `code`, `text`, `server`.
  NS_EVENT_LOST = 2,
  // Connected to another member of the cluster than before: `server`,
  // `cluster`.
  NS_EVENT_FAILED_OVER = 3,
  // The server no longer holds registrations of the handle: `count` (at
  // least 1) names found missing.
  NS_EVENT_NAMES_MISSING = 4,
  // The registrations are all on the server again after a loss or after
  // names were found missing: `count` names, `sinceLoss` seconds after the
  // loss (or the names found missing), `sinceBack` seconds after the
  // server answered again.
  NS_EVENT_RESTORED = 5,
  // Making a registration again failed: `code`, `text`, `path` (dotted,
  // escaped, with the kind of its last name in `kind`).
  NS_EVENT_REPLAY_FAILED = 6,
};

// One event. The texts are never null (empty when they do not apply) and
// are valid only during the callback.
struct NSEvent {
  uint32_t size;  // sizeof(NSEvent) of the library that built it
  uint32_t type;  // NSEventType
  uint32_t code;  // NS_EVENT_LOST, NS_EVENT_REPLAY_FAILED: the error code
  uint32_t count;
  double sinceLoss;
  double sinceBack;
  const char16_t* text;
  const char16_t* server;   // "host:port" of the name server, or its name
  const char16_t* cluster;  // "@name", empty outside a cluster
  const char16_t* path;
  const char16_t* kind;
};

// Called for each event of `handle`, one at a time and in order, on the
// background thread or on the thread of a call that saw the event; never
// under the handle's lock, so it may call the library (but not terminate
// its own handle). An exception thrown by it is caught and traced. It
// should return soon: later events of the handle wait for it.
typedef void (*NSEventCallback)(NSHandle handle, const NSEvent* event, void* context);

// Options of NS_InitNameServiceWithOptions. Fill with NS_InitOptions first,
// then set what the program chooses. `size` tells the library which fields
// the caller knows, so that the record can grow.
struct NSOptions {
  uint32_t size;
  // NSCLIENT_CALL_TIMEOUT_MS, default 10000, 0 to 86400000 (0: no limit).
  int32_t callTimeoutMs;
  // NSCLIENT_CHECK_INTERVAL_MS, default 60000, 10 to 86400000.
  int32_t checkIntervalMs;
  // NSCLIENT_VERIFY_INTERVAL_MS, default 300000, 10 to 86400000.
  int32_t verifyIntervalMs;
  // NSCLIENT_PROBE_INTERVAL_MS, default 1000, 0 to 86400000 (0: no probe).
  int32_t probeIntervalMs;
  // NSCLIENT_TRACE, default off; 0 or more. Tracing is the process's:
  // this sets it for every handle.
  int32_t traceLevel;
  // Whether the handle runs its background thread: 0 or 1, default 1 (no
  // environment variable).
  int32_t backgroundThread;
  // The cluster cache file: NSCLIENT_CLUSTER_CACHE, default
  // $XDG_CACHE_HOME/nsclient/clusters or ~/.cache/nsclient/clusters.
  // Copied; null: unset.
  const char* clusterCachePath;
  // Set before the first connection, so that even its NS_EVENT_CONNECTED
  // is delivered. Null: none.
  NSEventCallback eventCallback;
  void* eventContext;
};

// Sets `size` to sizeof(NSOptions) and every other field to unset (the
// pointers to null).
NS_EXPORT void NS_InitOptions(NSOptions* options);

// As NS_InitNameService, with the settings of `options` (null: all unset).
// Invalid options (a field out of its range, or a `size` smaller than the
// first version's, or larger with non-zero bytes beyond the fields this
// library knows) give 0 with *handle null and no handle created; the
// reason is traced at level 0.
NS_EXPORT int NS_InitNameServiceWithOptions(CORBA::ORB_ptr orb, NSHandle* handle,
                                            const char16_t* serverKey, const NSOptions* options);

// --- Events and state ---

// Sets the handle's event callback (null: none), replacing the previous
// one; `context` is given back to it. Events that happen while there is
// none are not kept. After NS_TermNameService has returned no callback
// runs any more; Term waits for one in progress on another thread at most
// the call timeout. 0 only for a null handle.
NS_EXPORT int NS_SetEventCallback(NSHandle handle, NSEventCallback callback, void* context);

// The handle's connection as of now, without waiting for a call in
// progress.
struct NSConnectionState {
  uint32_t size;       // set by the caller: sizeof(NSConnectionState)
  uint32_t connected;  // 1 while connected to a name server
  // "host:port" of the name server (or the server name it was reached by),
  // cut to fit; empty when not connected.
  char16_t server[320];
  char16_t cluster[320];  // "@name", empty outside a cluster
};
// 1 and the state written; 0 for a null handle or state, or a `size`
// other than sizeof(NSConnectionState). Leaves the error record alone.
NS_EXPORT int NS_GetConnectionState(NSHandle handle, NSConnectionState* state);

// --- Exact lookup and listing ---

// The object bound at exactly context + name (no search rules: the last
// name's kind is the name's kind, no wildcards). On 1, *object is a new
// reference owned by the caller (release it with CORBA::release); on 0 it
// is nil: code 37 when nothing is bound there, 35 for a null record or an
// empty name, otherwise as NS_FindNSItems. An object registered with
// NS_Register is bound below its name, under the process id and the node
// id (as NS_FindNSItems reports its path). Reconnects and tries once more
// as the registration functions do.
NS_EXPORT int NS_ResolveName(NSHandle handle, const NCKey* context, const NCKey* name,
                             CORBA::Object_ptr* object);

// The bindings directly in the context at `context` (empty: the root),
// asked for 10 at a time. On 1, *items is an array of *count records
// (free it with NS_Release): each name escaped as in dotted paths, its
// kind, isContext, and a nil object (a listing resolves nothing). 0 with
// code 37: no such context; 34: the path names an object. Never a
// partial list.
NS_EXPORT int NS_ListContext(NSHandle handle, const NCKey* context, Naming_Context_Info** items,
                             uint32_t* count);

}  // extern "C"

#endif
