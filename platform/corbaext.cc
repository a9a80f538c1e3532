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

CORBA::WChar* ToCorbaWString(const SWCharString& text) {
  const std::u16string& s = text.str();
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    out += c;
  }
  CORBA::WChar* w = CORBA::wstring_alloc(static_cast<CORBA::ULong>(out.size()));
  for (size_t i = 0; i < out.size(); ++i) w[i] = static_cast<CORBA::WChar>(out[i]);
  w[out.size()] = 0;
  return w;
}

SWCharString FromCorbaWString(const CORBA::WChar* text) {
  std::u16string out;
  if (text == nullptr) return out;
  for (const CORBA::WChar* p = text; *p != 0; ++p) {
    uint32_t c = static_cast<uint32_t>(*p);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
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
