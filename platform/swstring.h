// UTF-16 strings of the library: SWCharString (case-sensitive) and
// SWCharStringCI (compared ignoring case, the key of every set and map of
// server names), UTF-8 conversion (through utf8.h), the reading of names
// listed by a name server, and the small text helpers around them.
#ifndef NSCLIENT_PLATFORM_SWSTRING_H
#define NSCLIENT_PLATFORM_SWSTRING_H

#include <cstddef>
#include <cstdint>
#include <string>

class SWCharString {
 public:
  static constexpr size_t npos = std::u16string::npos;

  SWCharString() = default;
  SWCharString(const char16_t* text) : m_text(text ? text : u"") {}  // NOLINT: implicit by design
  SWCharString(const char16_t* text, size_t count) : m_text(text, count) {}
  SWCharString(std::u16string text) : m_text(std::move(text)) {}  // NOLINT: implicit by design

  // Text from UTF-8; invalid input gives "?" (use copyFrom to detect it).
  static SWCharString fromUtf8(const std::string& narrow);

  const std::u16string& str() const { return m_text; }
  const char16_t* c_str() const { return m_text.c_str(); }
  size_t length() const { return m_text.size(); }
  bool isEmpty() const { return m_text.empty(); }
  char16_t operator[](size_t i) const { return m_text[i]; }

  SWCharString& concat(const SWCharString& other) {
    m_text += other.m_text;
    return *this;
  }
  SWCharString& operator+=(const SWCharString& other) { return concat(other); }
  friend SWCharString operator+(SWCharString a, const SWCharString& b) { return a.concat(b); }

  // 0 when equal, negative / positive like strcmp.
  int compare(const SWCharString& other) const;
  int compareNoCase(const SWCharString& other) const;
  bool operator==(const SWCharString& other) const { return m_text == other.m_text; }
  bool operator!=(const SWCharString& other) const { return m_text != other.m_text; }

  // Index of the first occurrence at or after `from`, npos when absent.
  size_t find(const SWCharString& what, size_t from = 0) const {
    return m_text.find(what.m_text, from);
  }
  size_t find(char16_t what, size_t from = 0) const { return m_text.find(what, from); }
  size_t findNoCase(const SWCharString& what, size_t from = 0) const;

  SWCharString left(size_t count) const { return m_text.substr(0, count); }
  SWCharString right(size_t count) const {
    return count >= m_text.size() ? m_text : m_text.substr(m_text.size() - count);
  }
  SWCharString mid(size_t pos, size_t count = npos) const {
    return pos >= m_text.size() ? std::u16string() : m_text.substr(pos, count);
  }

  // Narrow (UTF-8) <-> wide conversion; false on an unpaired surrogate or
  // invalid UTF-8, leaving the destination unchanged.
  bool copyFrom(const std::string& narrow);
  bool copyTo(std::string& narrow) const;
  // UTF-8 form, "?" when the text cannot be converted.
  std::string toUtf8() const;

 protected:
  std::u16string m_text;
};

// Text of narrow bytes whose code set is not known: UTF-8 when they are
// valid UTF-8, else ISO-8859-1 byte for byte, so that no byte is lost or
// replaced. Null reads as empty.
SWCharString DecodeUtf8OrLatin1(const char* bytes);

// The text of a name component (id or kind) as listed by a name server.
// Names are UTF-8 on the wire; a name that is not valid UTF-8 was written
// by a client of another code set and is read as ISO-8859-1. The reading
// is for showing and matching only: the bytes of a non-UTF-8 name do not
// come back from its text, so such a binding is resolved with the
// components the server listed.
inline SWCharString DecodeWireName(const char* name) { return DecodeUtf8OrLatin1(name); }

// Case-folds one UTF-16 unit for comparison: ASCII and Latin-1 letters.
char16_t FoldCase(char16_t c);

// A SWCharString whose ordering and equality ignore case.
class SWCharStringCI : public SWCharString {
 public:
  using SWCharString::SWCharString;
  SWCharStringCI() = default;
  SWCharStringCI(const SWCharString& s) : SWCharString(s) {}  // NOLINT: implicit by design

  bool operator==(const SWCharStringCI& other) const { return compareNoCase(other) == 0; }
  bool operator!=(const SWCharStringCI& other) const { return compareNoCase(other) != 0; }
  bool operator<(const SWCharStringCI& other) const { return compareNoCase(other) < 0; }
};

// Truncating, always terminated copy of at most `count` units of `source`
// (including its terminator) into `dest` of capacity `capacity`. Nothing
// is written when capacity is 0 or less.
void CopyStringN(char16_t* dest, int capacity, const char16_t* source, int count);

// Length of a zero-terminated UTF-16 text, reading at most `max` units.
size_t BoundedLength(const char16_t* text, size_t max);

// Decimal text of an integer.
SWCharString StringConvFromInteger(long long value);

namespace SWCharStringConv {
// Parses decimal text (optional sign, digits only; ParseDecimal in
// decimal.h); false on anything else or on overflow.
bool FromString(const SWCharString& text, long long& value);
}  // namespace SWCharStringConv

#endif
