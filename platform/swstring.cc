// Comparison, case folding and UTF-8 conversion of SWCharString, and the
// reading of narrow text of unknown code set.
#include "swstring.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "decimal.h"
#include "utf8.h"

// Lower-cases ASCII A-Z and the Latin-1 capitals U+00C0..U+00DE, so 0xC4 becomes 0xE4; every other
// unit, including 0xD7 and letters beyond Latin-1, comes back unchanged.
char16_t FoldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  // Latin-1 capitals U+00C0..U+00DE, except the multiplication sign.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

int SWCharString::compare(const SWCharString& other) const { return m_text.compare(other.m_text); }

// Compares folded units in order, so "Ab" and "aB" are equal; when one text is a prefix of the
// other, the shorter sorts first, so "ab" is less than "AbC".
int SWCharString::compareNoCase(const SWCharString& other) const {
  const size_t n = std::min(m_text.size(), other.m_text.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t a = FoldCase(m_text[i]);
    const char16_t b = FoldCase(other.m_text[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (m_text.size() == other.m_text.size()) return 0;
  return m_text.size() < other.m_text.size() ? -1 : 1;
}

// Tries each start from `from` while `what` still fits, comparing folded units; a `from` past the
// end gives npos.
size_t SWCharString::findNoCase(const SWCharString& what, size_t from) const {
  if (what.length() > m_text.size()) return npos;
  for (size_t i = from; i + what.length() <= m_text.size(); ++i) {
    size_t j = 0;
    while (j < what.length() && FoldCase(m_text[i + j]) == FoldCase(what.m_text[j])) ++j;
    if (j == what.length()) return i;
  }
  return npos;
}

bool SWCharString::copyTo(std::string& narrow) const { return EncodeUtf8(m_text, narrow); }

bool SWCharString::copyFrom(const std::string& narrow) { return DecodeUtf8(narrow, m_text); }

std::string SWCharString::toUtf8() const {
  std::string out;
  // On failure `out` is still empty, so the result is "?" and never a partial conversion.
  return copyTo(out) ? out : std::string("?");
}

SWCharString SWCharString::fromUtf8(const std::string& narrow) {
  SWCharString s;
  if (!s.copyFrom(narrow)) s = SWCharString(u"?");
  return s;
}

SWCharString DecodeUtf8OrLatin1(const char* bytes) {
  if (bytes == nullptr) return SWCharString();
  // The bytes end at the first zero byte, and any invalid UTF-8 sequence makes the whole text
  // Latin-1.
  const std::string_view narrow(bytes, std::strlen(bytes));
  std::u16string wide;
  if (DecodeUtf8(narrow, wide)) return SWCharString(std::move(wide));
  return SWCharString(DecodeLatin1(narrow));
}

void CopyStringN(char16_t* dest, int capacity, const char16_t* source, int count) {
  if (dest == nullptr || capacity <= 0) return;
  // Room is kept for the terminator in both limits: with capacity 4, count 10 and source "abcdef",
  // three units are copied and dest[3] becomes 0; a count of 0 or less gives an empty text.
  int limit = std::min(capacity - 1, count > 0 ? count - 1 : 0);
  int i = 0;
  if (source != nullptr) {
    for (; i < limit && source[i] != 0; ++i) dest[i] = source[i];
  }
  dest[i] = 0;
}

size_t BoundedLength(const char16_t* text, size_t max) {
  if (text == nullptr) return 0;
  size_t n = 0;
  while (n < max && text[n] != 0) ++n;
  return n;
}

SWCharString StringConvFromInteger(long long value) {
  const std::string digits = std::to_string(value);
  // The digits and "-" are ASCII, so widening each byte gives the same text in UTF-16.
  return std::u16string(digits.begin(), digits.end());
}

bool SWCharStringConv::FromString(const SWCharString& text, long long& value) {
  std::u16string_view digits = text.str();
  // A "+" is taken, but not one before another sign.
  if (!digits.empty() && digits[0] == u'+') {
    digits.remove_prefix(1);
    if (!digits.empty() && digits[0] == u'-') return false;
  }
  return ParseDecimal(digits, value);
}
