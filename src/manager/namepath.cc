// NamePath operations: reading NCKey records, joining and cutting dotted
// paths, converting them to CosNaming names with the object-binding
// suffix, and filling search result records.
#include "namepath.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "dotted_path.h"
#include "trace.h"

namespace {

const char* const kNsKeySource = "export/iface/cosnaming/nskey";

// Largest number of characters a record field holds before its terminator.
constexpr size_t kMaxIdChars = MAX_NCKEY_ID_LENGTH - 1;
constexpr size_t kMaxKindChars = MAX_NCKEY_KIND_LENGTH - 1;

// Name components that AppendObjectSuffix adds.
constexpr CORBA::ULong kSuffixComponents = 2;

// Makes `member` the empty string. omniORB's shared empty string costs no
// allocation and is never freed.
void SetEmpty(CORBA::String_member& member) {
  member = const_cast<char*>(_CORBA_String_helper::empty_string);
}

// True for a path text that is ASCII without a backslash: its names are
// the text between its dots, each already in its wire form.
bool IsPlain(std::u16string_view id) {
  for (char16_t c : id)
    if (c >= 0x80 || c == u'\\') return false;
  return true;
}

// Appends the names of the plain, non-empty `id` to `name` as ASCII
// components with empty kinds.
void AppendPlainNames(std::u16string_view id, CosNaming::Name& name) {
  CORBA::ULong i = name.length();
  name.length(i + static_cast<CORBA::ULong>(std::count(id.begin(), id.end(), u'.') + 1));
  size_t start = 0;
  for (;; ++i) {
    size_t end = id.find(u'.', start);
    if (end == std::u16string_view::npos) end = id.size();
    char* text = CORBA::string_alloc(static_cast<CORBA::ULong>(end - start));
    for (size_t k = start; k < end; ++k) text[k - start] = static_cast<char>(id[k]);
    text[end - start] = '\0';
    name[i].id = text;
    SetEmpty(name[i].kind);
    if (end == id.size()) return;
    start = end + 1;
  }
}

}  // namespace

char* NameComponentText(std::u16string_view text) {
  // ASCII text, the common case, is copied unit by unit without going
  // through an intermediate string.
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
    char* out = CORBA::string_alloc(static_cast<CORBA::ULong>(text.size()));
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i]);
    out[text.size()] = '\0';
    return out;
  }
  std::string narrow;
  if (!SWCharString(std::u16string(text)).copyTo(narrow)) narrow = "?";
  return CORBA::string_dup(narrow.c_str());
}

NamePath::NamePath(const NCKey* key) {
  if (key == nullptr) return;
  // An unterminated field is cut at its capacity rather than read past it.
  id = SWCharString(key->id, BoundedLength(key->id, kMaxIdChars));
  kind = SWCharString(key->kind, BoundedLength(key->kind, kMaxKindChars));
}

size_t NamePath::nameCount() const { return DottedPath::NameCount(id.str()); }

bool NamePath::hasEmptyName() const { return DottedPath::HasEmptyName(id.str()); }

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
  const std::u16string& id = path.id.str();
  const size_t start = DottedPath::NameStart(id, i);
  if (start == DottedPath::npos) return NamePath();
  const size_t end = DottedPath::EndOfName(id, start);
  // Only the path's last name carries its kind.
  return NamePath(path.id.mid(start, end - start), end == id.size() ? path.kind : SWCharString());
}

NamePath GetRemainder(const NamePath& path, size_t n) {
  const size_t start = DottedPath::NameStart(path.id.str(), n);
  if (start == DottedPath::npos) return NamePath();
  return NamePath(path.id.mid(start), path.kind);
}

NamePath GetComponentRange(const NamePath& path, size_t start, long count) {
  if (count < 1) return NamePath();
  const size_t lastIndex = start + static_cast<size_t>(count - 1);
  if (lastIndex < start) return NamePath();  // the range wraps around
  const std::u16string& id = path.id.str();
  const size_t from = DottedPath::NameStart(id, start);
  const size_t lastStart = DottedPath::NameStart(id, lastIndex);
  if (from == DottedPath::npos || lastStart == DottedPath::npos) return NamePath();
  const size_t end = DottedPath::EndOfName(id, lastStart);
  return NamePath(path.id.mid(from, end - from), end == id.size() ? path.kind : SWCharString());
}

bool KeysEqualNoCase(const NamePath& a, const NamePath& b) {
  return a.id.compareNoCase(b.id) == 0 && a.kind.compareNoCase(b.kind) == 0;
}

SWCharString EscapedName(const SWCharString& name) {
  if (name.str().find_first_of(u".\\") == std::u16string::npos) return name;
  return DottedPath::Escape(name.str());
}

void ToCosNamingName(const NamePath& path, CosNaming::Name& name) {
  // An empty id has no names, so a kind on its own is dropped.
  const std::u16string_view id = path.id.str();
  const CORBA::ULong n = static_cast<CORBA::ULong>(DottedPath::NameCount(id));
  // Room for the object-binding suffix too, so that appending it later
  // does not copy the components into a larger buffer.
  if (name.length() == 0 && name.maximum() < n + kSuffixComponents)
    name.replace(n + kSuffixComponents, 0, CosNaming::Name::allocbuf(n + kSuffixComponents), true);
  name.length(n);
  // A path names escape "." and "\" with a backslash; the name on the wire
  // is the name itself.
  size_t start = 0;
  for (CORBA::ULong i = 0; i < n; ++i) {
    const size_t end = DottedPath::EndOfName(id, start);
    const std::u16string_view written = id.substr(start, end - start);
    name[i].id = written.find(u'\\') == std::u16string_view::npos
                     ? NameComponentText(written)
                     : NameComponentText(DottedPath::Unescape(written));
    name[i].kind = CORBA::string_dup("");
    start = end + 1;
  }
  if (n > 0) name[n - 1].kind = NameComponentText(path.kind.str());
}

void ToCosNamingName(const NamePath& context, const NamePath& name, CosNaming::Name& out) {
  const std::u16string_view contextId = context.id.str();
  const std::u16string_view nameId = name.id.str();
  // The common case, plain ASCII without escapes, is cut at its dots
  // without joining the two texts; joining cannot change where such names
  // end.
  if (out.length() != 0 || !IsPlain(contextId) || !IsPlain(nameId)) {
    ToCosNamingName(Joined(context, name), out);
    return;
  }
  const size_t dots = static_cast<size_t>(std::count(contextId.begin(), contextId.end(), u'.') +
                                          std::count(nameId.begin(), nameId.end(), u'.'));
  const CORBA::ULong most = static_cast<CORBA::ULong>(dots + 2 + kSuffixComponents);
  if (out.maximum() < most) out.replace(most, 0, CosNaming::Name::allocbuf(most), true);
  if (!contextId.empty()) AppendPlainNames(contextId, out);
  if (!nameId.empty()) AppendPlainNames(nameId, out);
  // Only the last name carries the kind; without names it is dropped.
  if (out.length() > 0) out[out.length() - 1].kind = NameComponentText(name.kind.str());
}

void AppendObjectSuffix(CosNaming::Name& name, unsigned long processId,
                        const SWCharString& nodeAuthId) {
  const CORBA::ULong m = name.length();
  name.length(m + 2);
  name[m].id = CORBA::string_dup(std::to_string(processId).c_str());
  name[m].kind = CORBA::string_dup("");
  name[m + 1].id = NameComponentText(nodeAuthId.str());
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

NamePath ListedName(const CosNaming::Binding& binding) {
  if (binding.binding_name.length() == 0) return NamePath();
  const CosNaming::NameComponent& first = binding.binding_name[0];
  // Names that are no valid UTF-8 (written by a client in another code
  // set) read as ISO-8859-1, which loses nothing.
  return NamePath(EscapedName(DecodeWireName(first.id)), DecodeWireName(first.kind));
}
