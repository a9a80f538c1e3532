// NamePath operations: reading NCKey records, joining and cutting dotted
// paths, converting them to CosNaming names with the object-binding
// suffix, and filling search result records.
#include "namepath.h"

#include <algorithm>
#include <string>

#include "serverid.h"
#include "trace.h"

namespace {

const char* const kNsKeySource = "export/iface/cosnaming/nskey";

// Largest number of characters a record field holds before its terminator.
constexpr size_t kMaxIdChars = MAX_NCKEY_ID_LENGTH - 1;
constexpr size_t kMaxKindChars = MAX_NCKEY_KIND_LENGTH - 1;

// UTF-8 copy of `text` for a name component, "?" when it cannot be
// converted. The caller owns the returned string.
char* Narrow(const SWCharString& text) {
  // ASCII text, the common case, is copied unit by unit without going
  // through an intermediate string.
  const std::u16string& wide = text.str();
  if (std::all_of(wide.begin(), wide.end(), [](char16_t c) { return c < 0x80; })) {
    char* out = CORBA::string_alloc(static_cast<CORBA::ULong>(wide.size()));
    for (size_t i = 0; i < wide.size(); ++i) out[i] = static_cast<char>(wide[i]);
    out[wide.size()] = '\0';
    return out;
  }
  std::string narrow;
  if (!text.copyTo(narrow)) narrow = "?";
  return CORBA::string_dup(narrow.c_str());
}

// Name components that AppendObjectSuffix adds.
constexpr CORBA::ULong kSuffixComponents = 2;

}  // namespace

NamePath::NamePath(const NCKey* key) {
  if (key == nullptr) return;
  // An unterminated field is cut at its capacity rather than read past it.
  id = SWCharString(key->id, BoundedLength(key->id, kMaxIdChars));
  kind = SWCharString(key->kind, BoundedLength(key->kind, kMaxKindChars));
}

size_t NamePath::nameCount() const { return SServerIDString(id).getNNames(); }

bool NamePath::hasEmptyName() const {
  if (id.isEmpty()) return false;
  // One scan with the separator and escape rules of SServerIDString: a
  // name is empty when a separator or the end follows its start.
  const std::u16string& s = id.str();
  size_t i = 0;
  for (;;) {
    if (i == s.size() || s[i] == u'.') return true;
    while (i < s.size() && s[i] != u'.') {
      const bool escape =
          s[i] == u'\\' && i + 1 < s.size() && (s[i + 1] == u'.' || s[i + 1] == u'\\');
      i += escape ? 2 : 1;
    }
    if (i == s.size()) return false;
    ++i;  // past the separator
  }
}

void AppendPath(NamePath& path, const NamePath& child) {
  if (!path.id.isEmpty() && !child.id.isEmpty()) path.id += SWCharString(u".");
  path.id += child.id;
  path.kind = child.kind;
}

NamePath Joined(const NamePath& context, const NamePath& name) {
  NamePath full = context;
  AppendPath(full, name);
  return full;
}

NamePath GetComponent(const NamePath& path, size_t i) {
  const SServerIDString parsed(path.id);
  const size_t n = parsed.getNNames();
  const bool last = i < n && i + 1 == n;
  return NamePath(parsed.getNameAt(i), last ? path.kind : SWCharString());
}

NamePath GetRemainder(const NamePath& path, size_t n) {
  const SIDPosition pos = SServerIDString(path.id).getNthNamePosition(n);
  if (!pos.isValid()) return NamePath();
  return NamePath(path.id.mid(pos.getCharIndex()), path.kind);
}

NamePath GetComponentRange(const NamePath& path, size_t start, long count) {
  if (count < 1) return NamePath();
  const size_t lastIndex = start + static_cast<size_t>(count - 1);
  if (lastIndex < start) return NamePath();  // the range wraps around
  const SServerIDString parsed(path.id);
  const SIDPosition first = parsed.getNthNamePosition(start);
  const SIDPosition last = parsed.getNthNamePosition(lastIndex);
  if (!first.isValid() || !last.isValid()) return NamePath();
  const size_t from = first.getCharIndex();
  SWCharString id = path.id.mid(from, last.getCharIndex() - from);
  id += parsed.getNameAt(last);
  const bool endsAtLastName = lastIndex + 1 == parsed.getNNames();
  return NamePath(std::move(id), endsAtLastName ? path.kind : SWCharString());
}

bool KeysEqualNoCase(const NamePath& a, const NamePath& b) {
  return a.id.compareNoCase(b.id) == 0 && a.kind.compareNoCase(b.kind) == 0;
}

SWCharString EscapedName(const SWCharString& name) {
  const std::u16string& in = name.str();
  if (in.find_first_of(u".\\") == std::u16string::npos) return name;
  std::u16string out;
  out.reserve(in.size() + 2);
  for (char16_t c : in) {
    if (c == u'.' || c == u'\\') out += u'\\';
    out += c;
  }
  return SWCharString(out);
}

void ToCosNamingName(const NamePath& path, CosNaming::Name& name) {
  // An empty id has no names, so a kind on its own is dropped.
  const SServerIDString parsed(path.id);
  const CORBA::ULong n = static_cast<CORBA::ULong>(parsed.getNNames());
  // Room for the object-binding suffix too, so that appending it later
  // does not copy the components into a larger buffer.
  if (name.length() == 0 && name.maximum() < n + kSuffixComponents)
    name.replace(n + kSuffixComponents, 0, CosNaming::Name::allocbuf(n + kSuffixComponents), true);
  name.length(n);
  // A path names escape "." and "\" with a backslash; the name on the wire
  // is the name itself.
  for (CORBA::ULong i = 0; i < n; ++i) {
    name[i].id = Narrow(SServerIDString::Unescape(parsed.getNameAt(i)));
    name[i].kind = CORBA::string_dup("");
  }
  if (n > 0) name[n - 1].kind = Narrow(path.kind);
}

void AppendObjectSuffix(CosNaming::Name& name, unsigned long processId,
                        const SWCharString& nodeAuthId) {
  const CORBA::ULong m = name.length();
  name.length(m + 2);
  name[m].id = CORBA::string_dup(std::to_string(processId).c_str());
  name[m].kind = CORBA::string_dup("");
  name[m + 1].id = nodeAuthId.isEmpty() ? CORBA::string_dup("emptynodeid") : Narrow(nodeAuthId);
  name[m + 1].kind = CORBA::string_dup("");
}

void FillNamingContextInfo(Naming_Context_Info& info, const NamePath& path, bool isContext,
                           CORBA::Object_ptr object) {
  const size_t idlen = path.id.length();
  const size_t kindlen = path.kind.length();
  SOFT_ASSERT(idlen < MAX_NCKEY_ID_LENGTH && kindlen < MAX_NCKEY_KIND_LENGTH, kNsKeySource,
              "idlen < MAX_NCKEY_ID_LENGTH && kindlen < MAX_NCKEY_KIND_LENGTH");
  // Over-long fields keep their first characters and their terminator.
  CopyStringN(info.id, MAX_NCKEY_ID_LENGTH, path.id.c_str(),
              static_cast<int>(std::min<size_t>(idlen + 1, MAX_NCKEY_ID_LENGTH)));
  CopyStringN(info.kind, MAX_NCKEY_KIND_LENGTH, path.kind.c_str(),
              static_cast<int>(std::min<size_t>(kindlen + 1, MAX_NCKEY_KIND_LENGTH)));
  info.reserved = 0;
  info.isContext = isContext;
  CORBA::Object_ptr copy = CORBA::Object::_duplicate(object);
  CORBA::release(info.object);
  info.object = copy;
}
