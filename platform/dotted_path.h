// The dotted-path grammar of naming paths and server-ID strings, the one
// the library, nsctl and nsserver all use: names separated by ".", in which
// "\." and "\\" stand for a "." or a "\" inside a name; a backslash before
// any other character, or at the very end, is an ordinary character. Names
// are handed out as written (escapes kept). An empty text has no names;
// "a..b" has three ("a", "", "b") and "a." two ("a", "").
//
// Every function takes UTF-16 and UTF-8 text alike: both special
// characters are ASCII, and no unit of a multi-byte UTF-8 sequence is.
// Nothing here allocates except Escape, Unescape and Split.
#ifndef NSCLIENT_PLATFORM_DOTTED_PATH_H
#define NSCLIENT_PLATFORM_DOTTED_PATH_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace DottedPath {

constexpr size_t npos = std::string_view::npos;

namespace detail {

template <typename Char>
constexpr bool IsEscapable(Char c) {
  return c == Char('.') || c == Char('\\');
}

template <typename Char>
size_t EndOfName(std::basic_string_view<Char> text, size_t start) {
  size_t i = start;
  while (i < text.size()) {
    if (text[i] == Char('\\') && i + 1 < text.size() && IsEscapable(text[i + 1])) {
      i += 2;
      continue;
    }
    if (text[i] == Char('.')) break;
    ++i;
  }
  return i;
}

template <typename Char>
size_t NameStart(std::basic_string_view<Char> text, size_t n) {
  if (text.empty()) return npos;
  size_t start = 0;
  for (size_t k = 0; k < n; ++k) {
    const size_t end = EndOfName(text, start);
    if (end >= text.size()) return npos;
    start = end + 1;
  }
  return start;
}

template <typename Char>
size_t NameCount(std::basic_string_view<Char> text) {
  if (text.empty()) return 0;
  size_t n = 1;
  for (size_t i = EndOfName(text, 0); i < text.size(); i = EndOfName(text, i + 1)) ++n;
  return n;
}

template <typename Char>
bool HasEmptyName(std::basic_string_view<Char> text) {
  if (text.empty()) return false;
  for (size_t start = 0;;) {
    const size_t end = EndOfName(text, start);
    if (end == start) return true;
    if (end == text.size()) return false;
    start = end + 1;
  }
}

template <typename Char>
std::basic_string<Char> Escape(std::basic_string_view<Char> name) {
  std::basic_string<Char> out;
  out.reserve(name.size() + 4);
  for (Char c : name) {
    if (IsEscapable(c)) out += Char('\\');
    out += c;
  }
  return out;
}

template <typename Char>
std::basic_string<Char> Unescape(std::basic_string_view<Char> name) {
  std::basic_string<Char> out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == Char('\\') && i + 1 < name.size() && IsEscapable(name[i + 1])) ++i;
    out += name[i];
  }
  return out;
}

template <typename Char>
std::vector<std::basic_string<Char>> Split(std::basic_string_view<Char> text) {
  std::vector<std::basic_string<Char>> names;
  if (text.empty()) return names;
  for (size_t start = 0;;) {
    const size_t end = EndOfName(text, start);
    names.emplace_back(text.substr(start, end - start));
    if (end == text.size()) return names;
    start = end + 1;
  }
}

}  // namespace detail

// Index one past the name that starts at `start` (at most text.size()): the
// next "." that no backslash escapes, or the end of the text.
inline size_t EndOfName(std::u16string_view text, size_t start) {
  return detail::EndOfName(text, start);
}
inline size_t EndOfName(std::string_view text, size_t start) {
  return detail::EndOfName(text, start);
}

// Index of the first character of name `n` (0-based); npos when the text
// has no name n.
inline size_t NameStart(std::u16string_view text, size_t n) { return detail::NameStart(text, n); }
inline size_t NameStart(std::string_view text, size_t n) { return detail::NameStart(text, n); }

// Number of names (0 for the empty text).
inline size_t NameCount(std::u16string_view text) { return detail::NameCount(text); }
inline size_t NameCount(std::string_view text) { return detail::NameCount(text); }

// True when a non-empty text holds an empty name (".x", "a..b", "a.").
inline bool HasEmptyName(std::u16string_view text) { return detail::HasEmptyName(text); }
inline bool HasEmptyName(std::string_view text) { return detail::HasEmptyName(text); }

// One name written for a path: "." -> "\.", "\" -> "\\".
inline std::u16string Escape(std::u16string_view name) { return detail::Escape(name); }
inline std::string Escape(std::string_view name) { return detail::Escape(name); }

// A written name read back: "\." -> ".", "\\" -> "\", everything else as is.
inline std::u16string Unescape(std::u16string_view name) { return detail::Unescape(name); }
inline std::string Unescape(std::string_view name) { return detail::Unescape(name); }

// The names of a path, each as written; none for the empty text.
inline std::vector<std::u16string> Split(std::u16string_view text) { return detail::Split(text); }
inline std::vector<std::string> Split(std::string_view text) { return detail::Split(text); }

}  // namespace DottedPath

#endif
