// Text between the command line (UTF-8), the library's interface (UTF-16)
// and names as a name server lists them, through the platform's one UTF-8
// codec. Malformed input becomes U+FFFD, so that any argument can be used.
#ifndef NSCTL_TEXT_H
#define NSCTL_TEXT_H

#include <string>

namespace nsctl {

std::u16string ToUtf16(const std::string& utf8);
std::string ToUtf8(const std::u16string& utf16);
// A zero-terminated UTF-16 buffer read up to `capacity` units at most.
std::string ToUtf8(const char16_t* text, size_t capacity);
// A listed id or kind as UTF-8 for showing and matching: UTF-8 names as
// they are, any other bytes read as ISO-8859-1 (see DecodeWireName).
std::string WireText(const char* name);

}  // namespace nsctl

#endif
