// NamePath: a dotted naming path with the kind of its last name, its
// conversions from NCKey records and to CosNaming names, the object-binding
// suffix, and the filling of search result records.
#ifndef NSCLIENT_MANAGER_NAMEPATH_H
#define NSCLIENT_MANAGER_NAMEPATH_H

#include <omniORB4/CORBA.h>

#include <string_view>

#include "nskey.h"
#include "swstring.h"

struct NamePath {
  SWCharString id;
  SWCharString kind;

  NamePath() = default;
  NamePath(SWCharString i, SWCharString k) : id(std::move(i)), kind(std::move(k)) {}
  // Reads both fields up to their terminator, never past their capacity.
  // A null record gives the empty path.
  explicit NamePath(const NCKey* key);

  bool isEmpty() const { return id.isEmpty() && kind.isEmpty(); }
  // True when a non-empty id holds an empty name (".x", "a..b", "a."):
  // such a path has no binding that joining and replaying agree on.
  bool hasEmptyName() const;
  size_t nameCount() const;
};

// Appends `child` to `path` in place ("." between two non-empty ids); the
// kind becomes the child's kind.
void AppendPath(NamePath& path, const NamePath& child);
// `name` appended to a copy of `context`: the full path of an operation.
NamePath Joined(const NamePath& context, const NamePath& name);
NamePath GetComponent(const NamePath& path, size_t i);
NamePath GetRemainder(const NamePath& path, size_t n);
NamePath GetComponentRange(const NamePath& path, size_t start, long count);
bool KeysEqualNoCase(const NamePath& a, const NamePath& b);

// `name`, one name as a server lists it, with "\" and "." escaped by a
// backslash so that it stays one name inside a dotted path.
SWCharString EscapedName(const SWCharString& name);

// The one-name path {escaped id, kind} of a binding as a server lists it.
NamePath ListedName(const CosNaming::Binding& binding);

// Fills the empty `name` from the path ("?" for unconvertible text); each
// name loses its escapes, so "x\.y" becomes the one name "x.y".
void ToCosNamingName(const NamePath& path, CosNaming::Name& name);
// The same for the full path `name` appended to `context` (Joined), with a
// fast path for plain ASCII paths without backslashes.
void ToCosNamingName(const NamePath& context, const NamePath& name, CosNaming::Name& out);
// The wire text (UTF-8) of one name component, "?" when `text` cannot be
// converted. The caller owns the result (CORBA::string_free).
char* NameComponentText(std::u16string_view text);
// Appends the process id and node authentication id components (the id as
// given; a handle appends its own with ObjectSuffix, object_suffix.h).
void AppendObjectSuffix(CosNaming::Name& name, unsigned long processId,
                        const SWCharString& nodeAuthId);
// Fills a result record (truncating, with the soft assertion on overflow).
void FillNamingContextInfo(Naming_Context_Info& info, const NamePath& path, bool isContext,
                           CORBA::Object_ptr object);

#endif
