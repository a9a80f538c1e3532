// Server-ID strings: a list of names separated by ".", in which a backslash
// escapes "." or "\" inside a name. getNameAt returns a name as written
// (escapes kept), so that a name a name server lists goes back to it
// unchanged. An empty text has no names.
#ifndef NSCLIENT_PLATFORM_SERVERID_H
#define NSCLIENT_PLATFORM_SERVERID_H

#include <cstddef>

#include "swstring.h"

// A character position inside a server-ID string; may be invalid.
class SIDPosition {
 public:
  SIDPosition() = default;
  explicit SIDPosition(size_t index) : m_index(index), m_valid(true) {}
  bool isValid() const { return m_valid; }
  // Character index of the position (0 when invalid).
  size_t getCharIndex() const { return m_valid ? m_index : 0; }
  bool operator==(const SIDPosition& o) const { return m_valid == o.m_valid && m_index == o.m_index; }
  bool operator!=(const SIDPosition& o) const { return !(*this == o); }

 private:
  size_t m_index = 0;
  bool m_valid = false;
};

class SServerIDString {
 public:
  SServerIDString() = default;
  explicit SServerIDString(const SWCharString& text);

  const SWCharString& text() const { return m_text; }
  size_t getNNames() const;
  // Name `index` as written; empty when there is no such name.
  SWCharString getNameAt(size_t index) const;
  // The name that starts at `pos`; empty when the position is invalid.
  SWCharString getNameAt(const SIDPosition& pos) const;
  // Position of the first character of name n (0-based); invalid when the
  // text has no name n.
  SIDPosition getNthNamePosition(size_t n) const;
  SWCharString mid(size_t pos, size_t count = SWCharString::npos) const { return m_text.mid(pos, count); }
  // Appends one name; with `escaped` false, "." and "\" in it are escaped.
  void addNextName(const SWCharString& name, bool escaped);

  static SWCharString Escape(const SWCharString& name);
  static SWCharString Unescape(const SWCharString& name);

 protected:
  SWCharString m_text;
};

// The server-ID path under which the servers of one kind register their
// factories: exactly five names (indices 0 to 4). A server registers one
// level below, with the server kind as kind, under its machine name
// "host:port" (standalone) or "cluster@host:port" (cluster member).
class STEVServerIDString : public SServerIDString {
 public:
  // The five-name path for servers of `serverKind`.
  static STEVServerIDString ForServerKind(const SWCharString& serverKind);
  // Parses an existing server-ID text.
  explicit STEVServerIDString(const SWCharString& text) : SServerIDString(text) {}

  // The part after the last "@" of the last name (the whole last name when
  // there is none) and where it starts; false when the text has no names.
  bool getMachineName(SWCharString& machineName, SIDPosition& position) const;
};

#endif
