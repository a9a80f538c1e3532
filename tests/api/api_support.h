// Helpers of the interface tests: records from text, UTF-16 text, handles
// that end themselves, and reading the error record.
#ifndef NSCLIENT_TESTS_API_SUPPORT_H
#define NSCLIENT_TESTS_API_SUPPORT_H

#include <omniORB4/CORBA.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>

#include "nsclient.h"
#include "nstest/orb.h"
#include "nstest/servers.h"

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

}  // namespace apitest

#endif
