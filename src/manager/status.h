// Status: the outcome of a manager operation, an error code of nsclient.h
// with its text (an empty text stands for the standard text of the code).
// Operations return it; the exported function that made the call writes it
// into the calling thread's error record once, at its end.
#ifndef NSCLIENT_MANAGER_STATUS_H
#define NSCLIENT_MANAGER_STATUS_H

#include <cstdint>
#include <utility>

#include "nsclient.h"
#include "swstring.h"

class Status {
 public:
  Status() = default;  // success
  explicit Status(uint32_t code, SWCharString text = SWCharString())
      : m_code(code), m_text(std::move(text)) {}
  // The background thread was asked to stop: the walk or member loop that
  // returns this ended early. It is no error and is never recorded.
  static Status Stopped() {
    Status s;
    s.m_stopped = true;
    return s;
  }

  // The server's definite answer that it did not make a change: a naming
  // exception (AlreadyBound, NotFound, InvalidName, CannotProceed, NotEmpty)
  // or NO_PERMISSION. Every other failure leaves open what the server did.
  static Status Refused(uint32_t code, SWCharString text = SWCharString()) {
    Status s(code, std::move(text));
    s.m_refused = true;
    return s;
  }

  bool ok() const { return m_code == NS_OK && !m_stopped; }
  bool refused() const { return m_refused; }
  bool stopped() const { return m_stopped; }
  uint32_t code() const { return m_code; }
  const SWCharString& text() const { return m_text; }

 private:
  uint32_t m_code = NS_OK;
  SWCharString m_text;
  bool m_stopped = false;
  bool m_refused = false;
};

#endif
