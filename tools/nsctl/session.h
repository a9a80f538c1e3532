// The ORB of the process and the library handle a command works through:
// which server key is used (--server, then NSCLIENT_SERVER, then the ORB's
// NameService initial reference), connecting, and the root naming context.
#ifndef NSCTL_SESSION_H
#define NSCTL_SESSION_H

#include <omniORB4/CORBA.h>

#include <string>
#include <vector>

#include "cli.h"
#include "nsclient.h"

namespace nsctl {

// Initialises omniORB with the "-ORB..." options of the command line. Every
// remote call is bounded: unless the options set them, the call and
// connect timeouts are NSCLIENT_CALL_TIMEOUT_MS (default 10000 ms). The
// native char code set is UTF-8 unless the options set one. Throws
// UsageError for options omniORB refuses.
CORBA::ORB_ptr InitOrb(const std::vector<std::string>& orbArgs);

// NSCLIENT_CALL_TIMEOUT_MS in ms (default 10000): the bound of every
// remote call and connection of nsctl.
long CallTimeoutMs();

// The server key of an invocation and where it came from.
struct ServerKey {
  std::string key;     // empty: the ORB's NameService initial reference
  std::string source;  // "--server", "NSCLIENT_SERVER" or "initial reference"
};
ServerKey ChooseServerKey(const Invocation& inv);

// A connected handle, terminated when the session ends.
class Session {
 public:
  // Connects; throws Unsuccessful when no server is named at all (no key
  // and no NameService initial reference), Failure with the library's
  // error when connecting fails, as a ConnectionFailure whose text adds
  // the cause in the operator's terms and the key tried.
  Session(const Invocation& inv, bool startThread);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  NSHandle handle() const { return m_handle; }
  const ServerKey& key() const { return m_key; }
  // The root naming context the handle reached (found through the
  // library's search: the empty pattern finds the root itself).
  CosNaming::NamingContext_ptr Root();

 private:
  NSHandle m_handle = nullptr;
  ServerKey m_key;
};

}  // namespace nsctl

#endif
