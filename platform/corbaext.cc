// SOCKS system exceptions, readable reasons and wide-string conversion.
#include "corbaext.h"

#include <cstdio>

#define NSCLIENT_DEFINE_REASON_SYS_EXCEPTION(name)                                         \
  CORBA::name::~name() {}                                                                 \
  void CORBA::name::_raise() const { throw *this; }                                       \
  CORBA::name* CORBA::name::_downcast(Exception* e) {                                     \
    return static_cast<name*>(_NP_is_a(e, "Exception/SystemException/" #name));           \
  }                                                                                       \
  const CORBA::name* CORBA::name::_downcast(const Exception* e) {                         \
    return static_cast<const name*>(_NP_is_a(e, "Exception/SystemException/" #name));     \
  }                                                                                       \
  const char* CORBA::name::_NP_repoId(int* size) const {                                  \
    static const char id[] = "IDL:nsclient/CORBA/" #name ":1.0";                          \
    if (size) *size = static_cast<int>(sizeof id);                                        \
    return id;                                                                            \
  }                                                                                       \
  const char* CORBA::name::NP_minorString() const { return nullptr; }                     \
  CORBA::Exception* CORBA::name::_NP_duplicate() const { return new name(*this); }        \
  const char* CORBA::name::_NP_typeId() const { return "Exception/SystemException/" #name; }

NSCLIENT_DEFINE_REASON_SYS_EXCEPTION(SOCKS_NEGOTIATION)
NSCLIENT_DEFINE_REASON_SYS_EXCEPTION(SOCKS_SERVER)

GenericClientException::GenericClientException(const CORBA::SystemException& ex) {
  const char* socksReason = nullptr;
  if (const auto* n = CORBA::SOCKS_NEGOTIATION::_downcast(&ex)) socksReason = n->reason();
  else if (const auto* s = CORBA::SOCKS_SERVER::_downcast(&ex)) socksReason = s->reason();
  if (socksReason != nullptr && *socksReason == '\0') return;  // empty: standard text applies

  const char* status = "MAYBE";
  switch (ex.completed()) {
    case CORBA::COMPLETED_YES: status = "YES"; break;
    case CORBA::COMPLETED_NO: status = "NO"; break;
    default: break;
  }
  const char* name = ex._name();
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%s (minor 0x%lx, completed %s)", name ? name : "SystemException",
                static_cast<unsigned long>(ex.minor()), status);
  std::string text = buffer;
  if (socksReason != nullptr) {
    text += ": ";
    text += socksReason;
  }
  m_reason = SWCharString::fromUtf8(text);
}

// omniORB's only native wide code set is UTF-16, one code unit per
// CORBA::WChar (wchar_t is 32 bits here): a character beyond the BMP travels
// as its surrogate pair, and a WChar above 0xFFFF makes omniORB raise
// BAD_PARAM (BAD_PARAM_WCharOutOfRange). So the units are copied as they are.
CORBA::WChar* ToCorbaWString(const SWCharString& text) {
  const std::u16string& s = text.str();
  CORBA::WChar* w = CORBA::wstring_alloc(static_cast<CORBA::ULong>(s.size()));
  for (size_t i = 0; i < s.size(); ++i) w[i] = static_cast<CORBA::WChar>(s[i]);
  w[s.size()] = 0;
  return w;
}

// Units up to 0xFFFF are copied; a WChar holding a whole code point above
// the BMP (UTF-32 text built by a caller, e.g. from an L"" literal) becomes
// its surrogate pair; a value above 0x10FFFF becomes U+FFFD.
SWCharString FromCorbaWString(const CORBA::WChar* text) {
  std::u16string out;
  if (text == nullptr) return out;
  for (const CORBA::WChar* p = text; *p != 0; ++p) {
    uint32_t c = static_cast<uint32_t>(*p);
    if (c > 0x10FFFF) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}
