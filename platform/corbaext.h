// ORB glue of the library: the SOCKS system exceptions that omniORB lacks,
// readable reasons of system exceptions, and UTF-16 <-> CORBA wide strings.
#ifndef NSCLIENT_PLATFORM_CORBAEXT_H
#define NSCLIENT_PLATFORM_CORBAEXT_H

#include <omniORB4/CORBA.h>

#include <string>

#include "swstring.h"

namespace CORBA {
// Failures of a SOCKS proxy. omniORB has no SOCKS support; these exist so
// that the error mapping of the library is complete and testable. They are
// shaped like omniORB's own system exceptions (OMNIORB_DECLARE_SYS_EXCEPTION):
// _raise, _downcast/_narrow, repository id "IDL:nsclient/CORBA/<name>:1.0",
// type id "Exception/SystemException/<name>" (so that
// SystemException::_downcast and _name() work), and in addition a reason
// text. They are never marshalled (omniORB cannot transmit them), and they
// cannot be inserted into an Any.
#define NSCLIENT_DECLARE_REASON_SYS_EXCEPTION(name)                                  \
  class name : public SystemException {                                           \
   public:                                                                        \
    name(ULong minor_ = 0, CompletionStatus completed_ = COMPLETED_NO)            \
        : SystemException(minor_, completed_) {}                                  \
    name(const char* reason, ULong minor_, CompletionStatus completed_)           \
        : SystemException(minor_, completed_), pd_reason(reason ? reason : "") {} \
    name(const name& ex) : SystemException(ex), pd_reason(ex.pd_reason) {}        \
    name& operator=(const name& ex) {                                             \
      SystemException::operator=(ex);                                             \
      pd_reason = ex.pd_reason;                                                   \
      return *this;                                                               \
    }                                                                             \
    ~name() override;                                                             \
    void _raise() const override;                                                 \
    static name* _downcast(Exception*);                                           \
    static const name* _downcast(const Exception*);                               \
    static name* _narrow(Exception* e) { return _downcast(e); }                   \
    const char* _NP_repoId(int* size) const override;                             \
    const char* NP_minorString() const override;                                  \
    /* The reason text (UTF-8), empty when none was given. */                     \
    const char* reason() const { return pd_reason.c_str(); }                      \
                                                                                  \
   private:                                                                       \
    Exception* _NP_duplicate() const override;                                    \
    const char* _NP_typeId() const override;                                      \
    std::string pd_reason;                                                        \
  };

NSCLIENT_DECLARE_REASON_SYS_EXCEPTION(SOCKS_NEGOTIATION)
NSCLIENT_DECLARE_REASON_SYS_EXCEPTION(SOCKS_SERVER)
#undef NSCLIENT_DECLARE_REASON_SYS_EXCEPTION
}  // namespace CORBA

// The readable reason of a system exception: its name, minor code and
// completion status, e.g. "TRANSIENT (minor 0x535510f2, completed NO)".
// For the SOCKS failures the reason text is appended after ": "
// ("SOCKS_SERVER (minor 0x0, completed NO): connection refused"); a SOCKS
// failure without a reason text gives an EMPTY reason, so that the error
// record falls back to the standard message of its code.
class GenericClientException {
 public:
  explicit GenericClientException(const CORBA::SystemException& ex);
  const SWCharString& get_Reason() const { return m_reason; }

 private:
  SWCharString m_reason;
};

// UTF-16 <-> the ORB's wide strings. CORBA::WChar is wchar_t (32 bits)
// here, but omniORB's only native wide code set is UTF-16 with one code
// unit per WChar: it marshals each WChar as one UTF-16 unit and raises
// BAD_PARAM (BAD_PARAM_WCharOutOfRange) for a WChar above 0xFFFF. So
// ToCorbaWString copies the units as they are (a character beyond the BMP
// stays a surrogate pair; the text is never changed), and FromCorbaWString
// copies units up to 0xFFFF, turns a WChar holding a whole code point
// above the BMP (UTF-32 from a caller's L"" text) into its surrogate pair,
// and a value above 0x10FFFF into U+FFFD.
CORBA::WChar* ToCorbaWString(const SWCharString& text);  // CORBA::wstring_alloc'ed
SWCharString FromCorbaWString(const CORBA::WChar* text);  // null gives empty text

#endif
