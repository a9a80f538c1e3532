// Server-ID strings: "."-separated names with "\" escapes.
#include "serverid.h"

namespace {
constexpr char16_t kSep = u'.';
constexpr char16_t kEsc = u'\\';

bool IsEscapable(char16_t c) { return c == kSep || c == kEsc; }
}  // namespace

SServerIDString::SServerIDString(const SWCharString& text) : m_text(text) {}

size_t SServerIDString::EndOfName(size_t start) const {
  const std::u16string& s = m_text.str();
  size_t i = start;
  while (i < s.size()) {
    if (s[i] == kEsc && i + 1 < s.size() && IsEscapable(s[i + 1])) {
      i += 2;
      continue;
    }
    if (s[i] == kSep) break;
    ++i;
  }
  return i;
}

size_t SServerIDString::getNNames() const {
  if (m_text.isEmpty()) return m_singleEmptyName ? 1 : 0;
  size_t n = 1;
  size_t i = EndOfName(0);
  while (i < m_text.length()) {  // at a separator
    ++n;
    i = EndOfName(i + 1);
  }
  return n;
}

SIDPosition SServerIDString::getNthNamePosition(size_t n) const {
  if (m_text.isEmpty()) return (m_singleEmptyName && n == 0) ? SIDPosition(0) : SIDPosition();
  size_t start = 0;
  for (size_t k = 0; k < n; ++k) {
    const size_t end = EndOfName(start);
    if (end >= m_text.length()) return SIDPosition();
    start = end + 1;
  }
  return SIDPosition(start);
}

SWCharString SServerIDString::getNameAt(const SIDPosition& pos) const {
  if (!pos.isValid() || pos.getCharIndex() > m_text.length()) return SWCharString();
  const size_t start = pos.getCharIndex();
  return m_text.mid(start, EndOfName(start) - start);
}

SWCharString SServerIDString::getNameAt(size_t index) const { return getNameAt(getNthNamePosition(index)); }

void SServerIDString::addNextName(const SWCharString& name, bool escaped) {
  const SWCharString written = escaped ? name : Escape(name);
  if (m_text.isEmpty() && !m_singleEmptyName) {
    m_text = written;
    m_singleEmptyName = written.isEmpty();
    return;
  }
  m_text.concat(SWCharString(u".")).concat(written);
  m_singleEmptyName = false;
}

SWCharString SServerIDString::Escape(const SWCharString& name) {
  std::u16string out;
  out.reserve(name.length() + 4);
  for (char16_t c : name.str()) {
    if (IsEscapable(c)) out += kEsc;
    out += c;
  }
  return out;
}

SWCharString SServerIDString::Unescape(const SWCharString& name) {
  const std::u16string& s = name.str();
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == kEsc && i + 1 < s.size() && IsEscapable(s[i + 1])) ++i;
    out += s[i];
  }
  return out;
}

STEVServerIDString STEVServerIDString::ForServerKind(const SWCharString& serverKind) {
  STEVServerIDString id{SWCharString()};
  id.addNextName(u"TEV", false);
  id.addNextName(u"Platform", false);
  id.addNextName(u"Registry", false);
  id.addNextName(u"Servers", false);
  id.addNextName(serverKind, false);
  return id;
}

SWCharString STEVServerIDString::RegistrationName(const SWCharString& cluster, const SWCharString& host,
                                                  int port) {
  SWCharString machine;
  const bool v6 = host.find(u':') != SWCharString::npos && !(host.length() > 0 && host[0] == u'[');
  if (v6) machine.concat(SWCharString(u"[")).concat(host).concat(SWCharString(u"]"));
  else machine = host;
  machine.concat(SWCharString(u":")).concat(StringConvFromInteger(port));
  SWCharString name;
  if (!cluster.isEmpty()) {
    name = (cluster[0] == u'@') ? cluster.mid(1) : cluster;
    name.concat(SWCharString(u"@"));
  }
  name.concat(machine);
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
