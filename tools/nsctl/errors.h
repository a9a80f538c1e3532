// The ways a command fails: a usage error (exit status 2, short usage on
// stderr), a failure with a library error code (exit status 1, "nsctl:
// error N: text"), and an unsuccessful end that is no error (exit status 1,
// "nsctl: text": nothing matched, no server named). CORBA exceptions that nsctl meets in its own
// remote calls are given the codes the library uses for them.
#ifndef NSCTL_ERRORS_H
#define NSCTL_ERRORS_H

#include <omniORB4/CORBA.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "nsclient.h"

namespace nsctl {

// Bad command line: unknown command or option, missing or extra argument,
// a value that cannot be used. `command` names the command whose usage is
// shown (empty: the tool's).
class UsageError : public std::runtime_error {
 public:
  UsageError(std::string command, const std::string& message)
      : std::runtime_error(message), m_command(std::move(command)) {}
  const std::string& command() const { return m_command; }

 private:
  std::string m_command;
};

// A failed operation with its library error code.
class Failure : public std::runtime_error {
 public:
  Failure(uint32_t code, const std::string& message) : std::runtime_error(message), m_code(code) {}
  uint32_t code() const { return m_code; }

 private:
  uint32_t m_code;
};

// A connection that could not be made; `worthWaiting` when the server
// may yet come (refused, unanswered), not for a key that cannot work.
class ConnectionFailure : public Failure {
 public:
  ConnectionFailure(uint32_t code, const std::string& message, bool worthWaiting)
      : Failure(code, message), m_worthWaiting(worthWaiting) {}
  bool worthWaiting() const { return m_worthWaiting; }

 private:
  bool m_worthWaiting;
};

// An end with exit status 1 where nothing failed: the search matched
// nothing, or no name server was named. No error code goes with it.
// `reported`: the command already wrote its JSON document.
class Unsuccessful : public std::runtime_error {
 public:
  explicit Unsuccessful(const std::string& message, bool reported = false)
      : std::runtime_error(message), m_reported(reported) {}
  bool reported() const { return m_reported; }

 private:
  bool m_reported;
};

// The handle's last error as a Failure; `what` prefixes the library's text.
Failure LastErrorOf(NSHandle handle, const std::string& what);
// A CORBA exception raised by nsctl's own CosNaming calls as a Failure.
Failure FromCorba(const CORBA::Exception& e, const std::string& what);

}  // namespace nsctl

#endif
