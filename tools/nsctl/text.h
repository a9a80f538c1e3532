// UTF-8 <-> UTF-16 conversion between the command line (UTF-8) and the
// library's interface (UTF-16). Invalid input becomes U+FFFD.
#ifndef NSCTL_TEXT_H
#define NSCTL_TEXT_H

#include <string>

namespace nsctl {

std::u16string ToUtf16(const std::string& utf8);
std::string ToUtf8(const std::u16string& utf16);
// A zero-terminated UTF-16 buffer read up to `capacity` units at most.
std::string ToUtf8(const char16_t* text, size_t capacity);

}  // namespace nsctl

#endif
