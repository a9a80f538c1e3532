// Conversion between CosNaming names, their stringified form and
// corbaname URLs.
#include "stringified_name.h"

#include <cctype>
#include <vector>

#include "decimal.h"

namespace {

// Marked [[noreturn]], so callers can use these as the last step of a failing branch.
[[noreturn]] void InvalidName() { throw CosNaming::NamingContext::InvalidName(); }
[[noreturn]] void InvalidAddress() { throw CosNaming::NamingContextExt::InvalidAddress(); }

// A null text is written as empty. Each "/", "." or "\\" gets a backslash in front: id "a.b"
// becomes "a\\.b".
void AppendEscaped(std::string& out, const char* text) {
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '/' || *p == '.' || *p == '\\') out += '\\';
    out += *p;
  }
}

// One component as written between two "/": its id, and its kind when an
// unescaped "." was met.
CosNaming::NameComponent ParseComponent(const std::string& text, size_t begin, size_t end) {
  // Characters before the first unescaped "." go to the id, later ones to the kind. An escaped
  // character never splits, so "a\\.b.c" gives id "a.b" and kind "c". A second unescaped "."
  // throws. Cases of the final check: "." is accepted with both parts empty, ".k" is accepted with
  // an empty id, "a." throws, and "" throws.
  std::string id, kind;
  bool dot = false;
  for (size_t i = begin; i < end; ++i) {
    char c = text[i];
    if (c == '\\') {
      if (i + 1 >= end) InvalidName();
      c = text[++i];
      if (c != '/' && c != '.' && c != '\\') InvalidName();
      (dot ? kind : id) += c;
    } else if (c == '.') {
      if (dot) InvalidName();
      dot = true;
    } else {
      (dot ? kind : id) += c;
    }
  }
  // "." alone is the component with empty id and kind; otherwise a "."
  // must be followed by a kind, and a component needs an id or a kind.
  if (dot ? (kind.empty() && !id.empty()) : id.empty()) InvalidName();
  CosNaming::NameComponent component;
  component.id = id.c_str();
  component.kind = kind.c_str();
  return component;
}

// An empty string is not digits.
bool IsDigits(const std::string& s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A bracketed host may hold only hex digits, ":" and ".", and "[]" is refused. Any other host may
// hold letters, digits, "-", "." and "_". An empty host passes the second loop, which gives the
// default host.
bool IsHost(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    for (size_t i = 1; i + 1 < host.size(); ++i) {
      const char c = host[i];
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    return host.size() > 2;
  }
  for (const char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
      return false;
  return true;
}

// [major.minor@]host[:port]; an empty address means the default host.
bool IsIiopAddress(const std::string& address) {
  std::string rest = address;
  const size_t at = rest.find('@');
  if (at != std::string::npos) {
    const std::string version = rest.substr(0, at);
    const size_t dot = version.find('.');
    if (dot == std::string::npos || !IsDigits(version.substr(0, dot)) ||
        !IsDigits(version.substr(dot + 1)))
      return false;
    rest = rest.substr(at + 1);
    if (rest.empty()) return false;
  }
  std::string host = rest, port;
  const size_t close = rest.rfind(']');
  const size_t colon = rest.rfind(':');
  if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  if (!IsHost(host)) return false;
  if (port.empty()) return true;
  unsigned value = 0;
  return port.size() <= 5 && ParseDecimal(port, value) && value <= 65535;
}

// Only exactly "rir:", or text after a ":" or "iiop:" prefix, counts; any other protocol is
// refused.
bool IsObjectAddress(const std::string& address) {
  if (address == "rir:") return true;
  if (address.compare(0, 1, ":") == 0) return IsIiopAddress(address.substr(1));
  if (address.compare(0, 5, "iiop:") == 0) return IsIiopAddress(address.substr(5));
  return false;
}

// Only the part before the first "/" is checked; the object key after it is not. Every
// comma-separated element must pass, so an empty element such as in "a,,b" fails. On the last
// element comma is npos, and substr stops at the end of the list.
bool IsAddress(const std::string& address) {
  const std::string list = address.substr(0, address.find('/'));
  size_t begin = 0;
  for (;;) {
    const size_t comma = list.find(',', begin);
    if (!IsObjectAddress(list.substr(begin, comma - begin))) return false;
    if (comma == std::string::npos) return true;
    begin = comma + 1;
  }
}

// Unreserved and reserved characters of a URI, kept as they are.
bool KeptInUrl(unsigned char c) {
  static const std::string kKept = ";/?:@&=+$,-_.!~*'()";
  return std::isalnum(c) || kKept.find(static_cast<char>(c)) != std::string::npos;
}

}  // namespace

// Example: {id "a.b", kind "k"}, {id "x", kind ""} and {"", ""} give "a\\.b.k/x/.".
std::string NameToString(const CosNaming::Name& name) {
  if (name.length() == 0) InvalidName();
  std::string text;
  for (CORBA::ULong i = 0; i < name.length(); ++i) {
    if (i > 0) text += '/';
    const char* id = name[i].id.in();
    const char* kind = name[i].kind.in();
    const bool noId = id == nullptr || *id == '\0';
    const bool noKind = kind == nullptr || *kind == '\0';
    if (noId && noKind) {
      text += '.';
      continue;
    }
    AppendEscaped(text, id);
    if (!noKind) {
      text += '.';
      AppendEscaped(text, kind);
    }
  }
  return text;
}

// A backslash skips the next character only when one follows, so a trailing backslash reaches
// ParseComponent, which refuses it. The pass at i == size closes the last component, so a trailing
// "/" (as in "a/") yields an empty component and throws. Example: "a/b.c" gives [{a, ""}, {b, c}].
CosNaming::Name StringToName(const std::string& text) {
  if (text.empty()) InvalidName();
  std::vector<CosNaming::NameComponent> components;
  size_t begin = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i + 1 < text.size() && text[i] == '\\') {
      ++i;  // an escaped character never ends a component
      continue;
    }
    if (i == text.size() || text[i] == '/') {
      components.push_back(ParseComponent(text, begin, i));
      begin = i + 1;
    }
  }
  CosNaming::Name name;
  name.length(static_cast<CORBA::ULong>(components.size()));
  for (CORBA::ULong i = 0; i < name.length(); ++i) name[i] = components[i];
  return name;
}

std::string NameToUrl(const std::string& address, const std::string& name) {
  // The address is checked first, so a bad address throws InvalidAddress even when the name is
  // also bad.
  if (!IsAddress(address)) InvalidAddress();
  std::string url = "corbaname:" + address;
  if (name.empty()) return url;
  StringToName(name);  // refuses what is no stringified name
  url += '#';
  static const char kHex[] = "0123456789abcdef";
  // Each byte outside KeptInUrl becomes "%" plus two lowercase hex digits: a space becomes "%20",
  // a backslash "%5c". "%" and "#" are not in the kept set, so they are escaped too.
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (KeptInUrl(c)) {
      url += ch;
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0xF];
    }
  }
  return url;
}
