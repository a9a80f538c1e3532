// Conversions of nsctl's text over the platform's UTF-8 codec.
#include "text.h"

#include "swstring.h"
#include "utf8.h"

namespace nsctl {

std::u16string ToUtf16(const std::string& utf8) { return DecodeUtf8Lenient(utf8); }

std::string ToUtf8(const std::u16string& utf16) { return EncodeUtf8Lenient(utf16); }

// Scanning stops at `capacity`, so a buffer that fills up without a terminating zero is still read
// only within its bounds.
std::string ToUtf8(const char16_t* text, size_t capacity) {
  size_t length = 0;
  while (length < capacity && text[length] != 0) ++length;
  return EncodeUtf8Lenient(std::u16string_view(text, length));
}

// The id or kind is read as wire bytes first, then encoded as UTF-8.
std::string WireText(const char* name) { return EncodeUtf8Lenient(DecodeWireName(name).str()); }

}  // namespace nsctl
