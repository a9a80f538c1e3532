// Helpers of the interface tests: records from text, UTF-16 text, handles
// that end themselves, reading the error record, handle settings from the
// environment, searches, and looking at what the servers, nameclt and the
// cluster cache file hold.
#ifndef NSCLIENT_TESTS_API_SUPPORT_H
#define NSCLIENT_TESTS_API_SUPPORT_H

#include <omniORB4/CORBA.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nsclient.h"
#include "nstest/child_process.h"
#include "nstest/orb.h"
#include "nstest/servers.h"
#include "nstest/wait.h"

namespace apitest {

// ASCII text to UTF-16 and back (the tests' own names are ASCII).
std::u16string U16(const std::string& ascii);
std::string Ascii(const std::u16string& text);

NCKey Key(const std::string& id, const std::string& kind = "");
const NCKey& EmptyKey();

// "IOR:..." of a server's root context, as a server key.
std::u16string IorKey(const nstest::NameServer& server);
// "iiop://127.0.0.1:PORT/NameService".
std::u16string IiopKey(int port, const std::string& objectKey = "NameService");

struct LastError {
  uint32_t code = 0xFFFFFFFF;
  std::string text;
};
LastError GetLastError(NSHandle handle);

// A handle that is terminated when the test ends.
class Handle {
 public:
  Handle() = default;
  // Initialises with the test ORB; `result` receives NS_InitNameService's.
  Handle(const std::u16string& key, bool startThread = false);
  ~Handle();
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  NSHandle get() const { return m_handle; }
  operator NSHandle() const { return m_handle; }  // NOLINT: a handle stands in for NSHandle
  int initResult() const { return m_initResult; }

 private:
  NSHandle m_handle = nullptr;
  int m_initResult = -1;
};

// A duplicate of the test ORB, as NS_InitNameService consumes one.
CORBA::ORB_ptr OrbRef();

// Resolves a nameclt-style name ("a/b.kind/c") below a server's root;
// nil when it is not bound.
CORBA::Object_ptr ResolveRaw(const nstest::NameServer& server, const std::string& name);
// True when `object` is a naming context (it is asked).
bool IsContext(CORBA::Object_ptr object);
// Creates a context below a server's root by the standard interface.
void BindNewContextRaw(const nstest::NameServer& server, const std::string& name);
// A reference to an object that no server holds (never contacted here).
CORBA::Object_ptr DummyObject(const std::string& tag);
// A live object served by the test process that is not a naming context.
CORBA::Object_ptr LiveObject();

std::string Pid();

// True once process `pid` is stopped (a signal is delivered asynchronously).
bool Stopped(pid_t pid);

// Environment variables set or removed for the handles a test creates
// (settings are read by NS_InitNameService); every variable touched gets
// its previous value back when the object ends.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(std::initializer_list<std::pair<const char*, std::string>> values);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void Set(const char* name, const std::string& value);
  void Unset(const char* name);

 private:
  void Remember(const char* name);
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};


// Freezes a server (SIGSTOP) and waits until the process is stopped.
void FreezeUntilStopped(nstest::NameServer& server);

// "127.0.0.1:PORT": the key that reaches an nsserver through its factory,
// and the name under which a cluster lists it.
std::string FactoryKey(const nstest::NameServer& server);

// NS_GetCMSName of a handle ("" when it names no server).
std::string ReachedServer(NSHandle handle);

// True when `path` (dotted, no escapes) is registered in `server` in the
// library's layout: path / process id / node id "emptynodeid".
bool RegisteredAt(const nstest::NameServer& server, const std::string& path);

// A search through NS_FindNSItems: the result, the calling thread's error
// code afterwards and each record as "id|kind|c" (context) or "id|kind|o"
// (object), sorted. The array is released.
struct SearchResult {
  int result = -1;
  uint32_t code = 0;
  std::vector<std::string> items;
};
SearchResult FindItems(NSHandle handle, const std::string& context, const std::string& id,
                       const std::string& kind);

// The cluster cache file of the test process (NSCLIENT_CLUSTER_CACHE), as
// it is now: whether it exists, its content and the identity of the file
// (a rewrite replaces the file, so its inode changes).
struct FileState {
  bool exists = false;
  std::string content;
  ino_t inode = 0;
  struct timespec modified = {};
  bool SameFileAs(const FileState& other) const;
};
std::string ClusterCachePath();
FileState ReadFileState(const std::string& path);

// omniORB's nameclt against a server's root context.
nstest::ProgramResult NameClt(const nstest::NameServer& server,
                              const std::vector<std::string>& args);
// "nameclt list <name>": the entries, sorted (contexts end with "/"); one
// line "<nameclt failed: ...>" when nameclt fails (nothing bound there).
std::vector<std::string> NameCltLines(const nstest::NameServer& server, const std::string& name);

}  // namespace apitest

#endif
