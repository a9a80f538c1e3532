// Server-ID strings over the dotted-path grammar, and the server registry
// paths built from them.
#include "serverid.h"

#include "dotted_path.h"
#include "socket.h"

SServerIDString::SServerIDString(const SWCharString& text) : m_text(text) {}

size_t SServerIDString::getNNames() const {
  // Empty text holds no names, unless an empty first name was added; that one counts as a name.
  if (m_text.isEmpty()) return m_singleEmptyName ? 1 : 0;
  return DottedPath::NameCount(m_text.str());
}

SIDPosition SServerIDString::getNthNamePosition(size_t n) const {
  // The same rule applies here: only name 0 of a single empty name has a position, at index 0.
  if (m_text.isEmpty()) return (m_singleEmptyName && n == 0) ? SIDPosition(0) : SIDPosition();
  const size_t start = DottedPath::NameStart(m_text.str(), n);
  return start == DottedPath::npos ? SIDPosition() : SIDPosition(start);
}

SWCharString SServerIDString::getNameAt(const SIDPosition& pos) const {
  // A position past the end of the text gives empty text rather than reading beyond it.
  if (!pos.isValid() || pos.getCharIndex() > m_text.length()) return SWCharString();
  const size_t start = pos.getCharIndex();
  return m_text.mid(start, DottedPath::EndOfName(m_text.str(), start) - start);
}

SWCharString SServerIDString::getNameAt(size_t index) const { return getNameAt(getNthNamePosition(index)); }

void SServerIDString::addNextName(const SWCharString& name, bool escaped) {
  const SWCharString written = escaped ? name : Escape(name);
  // The first name replaces the empty text. An empty first name sets the flag, so that the next
  // call still writes "." and the empty name stays at index 0; adding "" then "a" gives ".a", two
  // names.
  if (m_text.isEmpty() && !m_singleEmptyName) {
    m_text = written;
    m_singleEmptyName = written.isEmpty();
    return;
  }
  m_text.concat(SWCharString(u".")).concat(written);
  m_singleEmptyName = false;
}

SWCharString SServerIDString::Escape(const SWCharString& name) {
  return DottedPath::Escape(name.str());
}

SWCharString SServerIDString::Unescape(const SWCharString& name) {
  return DottedPath::Unescape(name.str());
}

STEVServerIDString STEVServerIDString::ForServerKind(const SWCharString& serverKind) {
  STEVServerIDString id{SWCharString()};
  id.addNextName(u"TEV", false);
  id.addNextName(u"Platform", false);
  id.addNextName(u"Registry", false);
  id.addNextName(u"Servers", false);
  // The kind is escaped, so "a.b" is written "a\.b" and stays the single name 4.
  id.addNextName(serverKind, false);
  return id;
}

SWCharString STEVServerIDString::RegistrationName(const SWCharString& cluster,
                                                  const SWCharString& host, int port) {
  SWCharString name;
  if (!cluster.isEmpty()) {
    // A leading "@" is dropped, so "@prod" and "prod" both give "prod@host:port".
    name = (cluster[0] == u'@') ? cluster.mid(1) : cluster;
    name.concat(SWCharString(u"@"));
  }
  name.concat(CSISocket::appendPort(host, port));
  // Escaping turns the dots of a numeric host into "\.", which is why ForRegistration appends the
  // result with escaped set to true and does not escape it twice.
  return Escape(name);
}

STEVServerIDString STEVServerIDString::ForRegistration(const SWCharString& serverKind,
                                                       const SWCharString& cluster,
                                                       const SWCharString& host, int port) {
  STEVServerIDString id = ForServerKind(serverKind);
  id.addNextName(RegistrationName(cluster, host, port), true);
  return id;
}

bool STEVServerIDString::getMachineName(SWCharString& machineName, SIDPosition& position) const {
  const size_t n = getNNames();
  if (n == 0) {
    position = SIDPosition();
    return false;
  }
  const SIDPosition last = getNthNamePosition(n - 1);
  const SWCharString name = getNameAt(last);
  const size_t at = name.str().rfind(u'@');
  const size_t offset = (at == std::u16string::npos) ? 0 : at + 1;
  machineName = Unescape(name.mid(offset));
  position = SIDPosition(last.getCharIndex() + offset);
  return true;
}
