// Decimal numbers in text, read one way everywhere (std::from_chars): the
// whole text is digits, with a leading "-" for signed types only; no "+",
// no spaces, no other base. Used for ports, timeouts, levels, depths and
// object ids in the library, nsctl and nsserver.
#ifndef NSCLIENT_PLATFORM_DECIMAL_H
#define NSCLIENT_PLATFORM_DECIMAL_H

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

// Parses all of `text` as a decimal T; false (with `value` untouched) for
// empty text, any other character, or a number that does not fit T.
template <typename T>
bool ParseDecimal(std::string_view text, T& value) {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "an integer type");
  T parsed{};
  const char* const end = text.data() + text.size();
  const std::from_chars_result result = std::from_chars(text.data(), end, parsed);
  if (text.empty() || result.ec != std::errc() || result.ptr != end) return false;
  value = parsed;
  return true;
}

// The same for UTF-16 text; any unit outside ASCII fails.
template <typename T>
bool ParseDecimal(std::u16string_view text, T& value) {
  std::string narrow(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0x80) return false;
    narrow[i] = static_cast<char>(text[i]);
  }
  return ParseDecimal(std::string_view(narrow), value);
}

#endif
