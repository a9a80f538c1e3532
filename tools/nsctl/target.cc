// Path arguments in both forms, and the standard stringified names of
// listed bindings.
#include "target.h"

#include "dotted_path.h"
#include "errors.h"
#include "stringified_name.h"
#include "text.h"

namespace nsctl {

// Checks every name except the last, so the last may carry a kind. For example
// {Ops,""},{Printer,"svc"} fits, but {Ops,"x"},{Printer,""} does not. With no names the loop never
// runs, so the root fits.
bool Target::FitsDottedPath() const {
  for (size_t i = 0; i + 1 < names.size(); ++i)
    if (!names[i].kind.empty()) return false;
  return true;
}

// Only the ids go into the path, each passed through DottedPath::Escape. Kinds are left out; Shown
// and Kind supply the last kind separately.
std::string Target::Dotted() const {
  std::string path;
  for (size_t i = 0; i < names.size(); ++i)
    path += (i ? "." : "") + DottedPath::Escape(std::string_view(names[i].id));
  return path;
}

std::string Target::Standard() const { return StandardName(names); }

// A stringified target is shown in standard form. A dotted one is shown as its path plus the last
// kind when that kind is set, e.g. "Ops.Printer (kind svc)".
std::string Target::Shown() const {
  if (stringified) return Standard();
  const std::string kind = Kind();
  return kind.empty() ? Dotted() : Dotted() + " (kind " + kind + ")";
}

// Returns "" for the root without calling NameToString. Otherwise it copies each id and kind into
// a CosNaming::Name.
std::string StandardName(const std::vector<NameText>& names) {
  if (names.empty()) return "";
  CosNaming::Name name;
  name.length(static_cast<CORBA::ULong>(names.size()));
  for (CORBA::ULong i = 0; i < name.length(); ++i) {
    name[i].id = names[i].id.c_str();
    name[i].kind = names[i].kind.c_str();
  }
  return NameToString(name);
}

// `names` is cleared only after StringToName succeeds, so on InvalidName the caller's vector is
// left as it was. Other exceptions propagate.
bool ParseStandardName(const std::string& text, std::vector<NameText>& names) {
  try {
    const CosNaming::Name name = StringToName(text);
    names.clear();
    for (CORBA::ULong i = 0; i < name.length(); ++i)
      names.push_back({name[i].id.in(), name[i].kind.in()});
    return true;
  } catch (const CosNaming::NamingContext::InvalidName&) {
    return false;
  }
}

Target ParseTarget(const std::string& command, const std::string& text, const std::string& kind,
                   bool kindGiven) {
  Target target;
  // A '/' anywhere selects the stringified form. Text without one, even "Printer.svc", is read as
  // a dotted path.
  if (text.find('/') != std::string::npos) {
    if (kindGiven)
      throw UsageError(command, "the name '" + text +
                                    "' is a stringified name and carries its kinds: drop --kind");
    if (!ParseStandardName(text, target.names))
      throw UsageError(command, "'" + text +
                                    "' is no stringified name: names are separated by '/', "
                                    "id and kind by '.', and '\\' escapes '/', '.' or '\\'");
    target.stringified = true;
    return target;
  }
  for (const std::string& written : DottedPath::Split(text))
    target.names.push_back({DottedPath::Unescape(std::string_view(written)), ""});
  // --kind applies to the last name only; earlier names keep empty kinds. With no names there is
  // nothing to take the kind.
  if (!target.names.empty()) target.names.back().kind = kind;
  return target;
}

NameText TextOf(const CosNaming::NameComponent& component) {
  return {WireText(component.id), WireText(component.kind)};
}

}  // namespace nsctl
