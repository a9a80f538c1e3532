// nsctl's own CosNaming calls, for what the library functions do not do:
// listing a context as it is, resolving a path to a reference by the
// names the server lists, finding the full names of search results, and
// unbinding a name whose inner names carry kinds. Resolving and listing
// each go through one function here (ResolveTarget, ListContext).
#ifndef NSCTL_NAMING_H
#define NSCTL_NAMING_H

#include <omniORB4/CORBA.h>

#include <map>
#include <string>
#include <vector>

#include "target.h"

namespace nsctl {

struct Entry {
  CosNaming::NameComponent name;
  bool isContext = false;
};

// Every binding of a context, sorted by id then kind. The listing's
// iterator is destroyed on the server. CORBA exceptions pass through.
std::vector<Entry> ListContext(CosNaming::NamingContext_ptr context);

// What a path names: the bound reference, whether it is bound as a
// context, and its names as the server lists them.
struct Resolved {
  CORBA::Object_var object;
  bool isContext = false;
  std::vector<NameText> names;
  std::string Standard() const { return StandardName(names); }
};
// Resolves name by name through the listings, so a name matches by its
// text whatever code set wrote it. In a dotted path (kinds unknown on the
// way) a name on the way with an empty kind is taken first, else the one
// binding of that id whatever its kind. Throws Failure (NS_ERR_NOT_FOUND
// when nothing is bound there, with the kinds bound under that id).
Resolved ResolveTarget(CosNaming::NamingContext_ptr root, const Target& target);

// The full names of search results: the dotted path the library reports
// (relative to `start`, kinds lost on the way) back to the bindings,
// through listings kept for the whole search.
class NameFinder {
 public:
  explicit NameFinder(CosNaming::NamingContext_ptr start) : m_start(start) {}
  // The names of the binding at `dotted` whose last name has `kind` and
  // which holds `object`; empty when none is found.
  std::vector<NameText> Find(const std::string& dotted, const std::string& kind, bool isContext,
                             CORBA::Object_ptr object);

 private:
  const std::vector<Entry>& Listing(CosNaming::NamingContext_ptr context, const std::string& key);
  // The context bound as `name` in `context`, kept under its full name
  // `key` (nil when it is no context). CORBA exceptions pass through.
  CosNaming::NamingContext_ptr SubContext(CosNaming::NamingContext_ptr context,
                                          const CosNaming::NameComponent& name,
                                          const std::string& key);
  void Walk(CosNaming::NamingContext_ptr context, const std::vector<std::string>& ids, size_t i,
            const std::string& kind, bool isContext, std::vector<NameText>& names,
            std::vector<std::pair<std::vector<NameText>, CORBA::Object_var>>& found);

  CosNaming::NamingContext_ptr m_start;  // not owned
  std::map<std::string, std::vector<Entry>> m_listings;
  std::map<std::string, CosNaming::NamingContext_var> m_contexts;
};

// The objects the library registered at a context: it binds each object
// under its path plus a process-id context and a node-id name, so these
// are the objects two levels below whose first name is a number.
struct Registration {
  long pid = 0;
  NameText pidName;
  NameText node;
  CORBA::Object_var object;
};
std::vector<Registration> RegisteredObjects(CosNaming::NamingContext_ptr context);

// Unbinds the binding at `names` (as listed) below `root`.
void UnbindNames(CosNaming::NamingContext_ptr root, const std::vector<NameText>& names);

}  // namespace nsctl

#endif
