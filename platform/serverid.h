// Server-ID strings: a list of names in the dotted-path grammar
// (dotted_path.h: "." between names, "\." and "\\" inside one). getNameAt
// returns a name as written (escapes kept), so that a name a name server
// lists goes back to it unchanged. Names joined with addNextName split back
// into the same names.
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
  // A first name that is empty leaves the text empty but counts as one
  // name, so that later names keep their positions.
  void addNextName(const SWCharString& name, bool escaped);

  // "." -> "\.", "\" -> "\\".
  static SWCharString Escape(const SWCharString& name);
  // "\." -> ".", "\\" -> "\"; other characters unchanged.
  static SWCharString Unescape(const SWCharString& name);

 protected:
  SWCharString m_text;
  bool m_singleEmptyName = false;  // empty text holding one empty name
};

// The server-ID path under which the servers of one kind register their
// factories: exactly five names (indices 0 to 4), laid out as
//     TEV.Platform.Registry.Servers.<serverKind>
// (the kind escaped). A server registers its factory one level below
// (name index 5), bound with the server kind as CosNaming kind, under one
// name: its machine name "host:port" when standalone, or
// "cluster@host:port" when it is a member of a cluster, written escaped,
// e.g. TEV.Platform.Registry.Servers.ZEZServer.prod@127\.0\.0\.1:2809.
// That escaped text is the CosNaming id of the registration (see
// RegistrationName). The cluster name that a client works out from a
// registration is "@" followed by the text between name 5's start and the
// "@" before the machine name, as written; a cluster name should therefore
// contain no ".", "\" or "@".
class STEVServerIDString : public SServerIDString {
 public:
  // The five-name path for servers of `serverKind`.
  static STEVServerIDString ForServerKind(const SWCharString& serverKind);
  // Name 5 of a server's registration, as written (escaped): "host:port"
  // when `cluster` is empty, else "cluster@host:port" (a leading "@" of
  // `cluster` is dropped). IPv6 literal hosts are written "[addr]:port".
  static SWCharString RegistrationName(const SWCharString& cluster, const SWCharString& host,
                                       int port);
  // The full six-name path of that registration (kind: `serverKind`).
  static STEVServerIDString ForRegistration(const SWCharString& serverKind,
                                            const SWCharString& cluster,
                                            const SWCharString& host, int port);
  // Parses an existing server-ID text.
  explicit STEVServerIDString(const SWCharString& text) : SServerIDString(text) {}

  // The part after the last "@" of the last name (the whole last name when
  // there is none), unescaped, and the position where it starts in the
  // text; false (and an invalid position) when the text has no names.
  bool getMachineName(SWCharString& machineName, SIDPosition& position) const;
};

#endif
