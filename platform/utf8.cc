// UTF-8 <-> UTF-16 conversion, strict and lenient, and ISO-8859-1.
#include "utf8.h"

namespace {

// Used by both lenient functions for input they cannot convert; it takes one UTF-16 unit or three
// UTF-8 bytes.
constexpr char32_t kReplacement = 0xFFFD;

// Reads one well-formed UTF-8 sequence at `i`: its code point and length,
// or false when the bytes there do not start one.
bool ReadSequence(std::string_view s, size_t i, char32_t& cp, size_t& length) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  size_t extra;
  char32_t minimum;
  if (lead < 0x80) {
    cp = lead;
    length = 1;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so it fails.
    cp = lead & 0x1F, extra = 1, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    cp = lead & 0x0F, extra = 2, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    cp = lead & 0x07, extra = 3, minimum = 0x10000;
  } else {
    return false;
  }
  // The last continuation byte is at i + extra, so that index must be below size; for example, E2
  // 82 at the end with i = 0, extra = 2 and size 2 fails.
  if (i + extra >= s.size()) return false;  // truncated
  for (size_t k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: E2 82 AC gives ((0x2 << 6 | 0x02) << 6) | 0x2C =
    // 0x20AC.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // The 0x10FFFF cap also catches leads F5 to F7, which the four-byte mask above still accepts; F5
  // gives at least 0x140000.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  length = extra + 1;
  return true;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // For U+1F600 the subtraction leaves 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and
    // the low unit is 0xDC00 + 0x200 = 0xDE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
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

// Reads one code point of UTF-16 at `i`: a pair, a single unit, or false
// for an unpaired surrogate (length 1 then).
bool ReadUnit(std::u16string_view s, size_t i, char32_t& cp, size_t& length) {
  const char32_t unit = s[i];
  length = 1;
  if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
      s[i + 1] <= 0xDFFF) {
    cp = 0x10000 + ((unit - 0xD800) << 10) + (s[i + 1] - 0xDC00);
    length = 2;
    return true;
  }
  cp = unit;
  // A lone unit is a code point only outside D800 to DFFF, so a high surrogate at the end or
  // before a non-low unit, or a stray low surrogate, fails with length 1.
  return unit < 0xD800 || unit > 0xDFFF;
}

}  // namespace

bool DecodeUtf8(std::string_view utf8, std::u16string& out) {
  std::u16string result;
  result.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp;
    size_t length;
    if (!ReadSequence(utf8, i, cp, length)) return false;
    AppendUtf16(result, cp);
    i += length;
  }
  // The result is built in a local and swapped in only here, so every early false return leaves
  // `out` untouched.
  out.swap(result);
  return true;
}

std::u16string DecodeUtf8Lenient(std::string_view utf8) {
  std::u16string result;
  result.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp;
    size_t length;
    // Skipping one byte lets the next byte start a fresh attempt; for example, E2 41 gives U+FFFD
    // and then 'A'.
    if (!ReadSequence(utf8, i, cp, length)) cp = kReplacement, length = 1;
    AppendUtf16(result, cp);
    i += length;
  }
  return result;
}

bool EncodeUtf8(std::u16string_view utf16, std::string& out) {
  std::string result;
  result.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size();) {
    char32_t cp;
    size_t length;
    if (!ReadUnit(utf16, i, cp, length)) return false;
    AppendUtf8(result, cp);
    i += length;
  }
  out.swap(result);
  return true;
}

std::string EncodeUtf8Lenient(std::u16string_view utf16) {
  std::string result;
  result.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size();) {
    char32_t cp;
    size_t length;
    // ReadUnit has already set length to 1 for an unpaired surrogate, so only that unit is
    // replaced.
    if (!ReadUnit(utf16, i, cp, length)) cp = kReplacement;
    AppendUtf8(result, cp);
    i += length;
  }
  return result;
}

std::u16string DecodeLatin1(std::string_view latin1) {
  std::u16string result;
  result.reserve(latin1.size());
  // The double cast keeps bytes 0x80 to 0xFF from sign-extending where char is signed, so 0xE9
  // becomes U+00E9.
  for (const char c : latin1) result += static_cast<char16_t>(static_cast<unsigned char>(c));
  return result;
}
