// Naming paths on the command line, in the library's dotted-path grammar
// (platform/dotted_path.h: names separated by ".", "\." and "\\" inside a
// name) and a kind for the last name only. On the wire a name is itself,
// its escapes gone, as the library sends it.
#ifndef NSCTL_PATHS_H
#define NSCTL_PATHS_H

#include <omniORB4/CORBA.h>

#include <string>
#include <vector>

#include "nskey.h"

namespace nsctl {

// The names of a dotted path, each as written; "" has none.
std::vector<std::string> SplitPath(const std::string& path);
// Everything but the last name ("" for a one-name path).
std::string ParentPath(const std::string& path);
// The last name as written ("" for the empty path).
std::string LastName(const std::string& path);

// An NCKey record; throws UsageError (for `command`) when the path or the
// kind does not fit the record.
NCKey MakeKey(const std::string& command, const std::string& id, const std::string& kind);

// "id" or "id.kind" of one listed name component, as nameclt writes it,
// in UTF-8 (a name that is not UTF-8 on the wire is read as ISO-8859-1).
std::string ComponentText(const CosNaming::NameComponent& component);

}  // namespace nsctl

#endif
