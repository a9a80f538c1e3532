// Comparison, case folding and UTF-8 conversion of SWCharString.
#include "swstring.h"

#include <algorithm>
#include <string_view>

#include "decimal.h"

char16_t FoldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  // Latin-1 capitals U+00C0..U+00DE, except the multiplication sign.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

int SWCharString::compare(const SWCharString& other) const { return m_text.compare(other.m_text); }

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

size_t SWCharString::findNoCase(const SWCharString& what, size_t from) const {
  if (what.length() > m_text.size()) return npos;
  for (size_t i = from; i + what.length() <= m_text.size(); ++i) {
    size_t j = 0;
    while (j < what.length() && FoldCase(m_text[i + j]) == FoldCase(what.m_text[j])) ++j;
    if (j == what.length()) return i;
  }
  return npos;
}

bool SWCharString::copyTo(std::string& narrow) const {
  std::string out;
  out.reserve(m_text.size());
  for (size_t i = 0; i < m_text.size(); ++i) {
    uint32_t cp = m_text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 >= m_text.size()) return false;
      const uint32_t low = m_text[i + 1];
      if (low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return false;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  narrow.swap(out);
  return true;
}

bool SWCharString::copyFrom(const std::string& narrow) {
  std::u16string out;
  out.reserve(narrow.size());
  const auto* s = reinterpret_cast<const unsigned char*>(narrow.data());
  const size_t n = narrow.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = s[i];
    uint32_t cp;
    size_t extra;
    uint32_t min;
    if (b < 0x80) {
      cp = b, extra = 0, min = 0;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F, extra = 1, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F, extra = 2, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07, extra = 3, min = 0x10000;
    } else {
      return false;
    }
    if (i + extra >= n) return false;  // truncated sequence
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += extra + 1;
  }
  m_text.swap(out);
  return true;
}

std::string SWCharString::toUtf8() const {
  std::string out;
  return copyTo(out) ? out : std::string("?");
}

SWCharString SWCharString::fromUtf8(const std::string& narrow) {
  SWCharString s;
  if (!s.copyFrom(narrow)) s = SWCharString(u"?");
  return s;
}

void CopyStringN(char16_t* dest, int capacity, const char16_t* source, int count) {
  if (dest == nullptr || capacity <= 0) return;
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
