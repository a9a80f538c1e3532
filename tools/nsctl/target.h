// A path argument as nsctl reads it: the library's dotted path with a
// kind for its last name ("Ops.Services.Printer" --kind svc), or the
// standard stringified name that carries the kind of every name
// ("Ops/Services/Printer.svc/4242/emptynodeid"). A path with a "/" is a
// stringified name. Both become a list of names, each its id and kind as
// text with the escapes gone.
#ifndef NSCTL_TARGET_H
#define NSCTL_TARGET_H

#include <omniORB4/CORBA.h>

#include <string>
#include <vector>

namespace nsctl {

struct NameText {
  std::string id;
  std::string kind;
  bool operator==(const NameText& o) const { return id == o.id && kind == o.kind; }
};

struct Target {
  std::vector<NameText> names;  // empty: the root
  bool stringified = false;     // given in the standard form
  // Every name's kind is as written (a dotted path's names on the way
  // have empty kinds), as the library reads a dotted path.
  bool exactKinds = false;

  // True when no name but the last carries a kind: the form a dotted path
  // with one kind can hold.
  bool FitsDottedPath() const;
  // The dotted path (names escaped, joined by ".") and its kind.
  std::string Dotted() const;
  std::string Kind() const { return names.empty() ? std::string() : names.back().kind; }
  // The standard stringified name ("" for the root).
  std::string Standard() const;
  // For messages: the form it was given in.
  std::string Shown() const;
};

// Reads a path argument; `kind` is the --kind value (`kindGiven` when the
// option was there). Throws UsageError (for `command`) for a stringified
// name the standard refuses, or one given together with --kind.
Target ParseTarget(const std::string& command, const std::string& text, const std::string& kind,
                   bool kindGiven);

// The standard stringified name of names given as text ("" for none).
std::string StandardName(const std::vector<NameText>& names);
// Reads a stringified name; false for one the standard refuses.
bool ParseStandardName(const std::string& text, std::vector<NameText>& names);

// A listed name component as text (UTF-8; other bytes read as ISO-8859-1).
NameText TextOf(const CosNaming::NameComponent& component);

}  // namespace nsctl

#endif
