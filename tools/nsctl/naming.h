// nsctl's own CosNaming calls, for what the library functions do not do:
// listing a context as it is and resolving a path to a reference.
#ifndef NSCTL_NAMING_H
#define NSCTL_NAMING_H

#include <omniORB4/CORBA.h>

#include <string>
#include <vector>

namespace nsctl {

struct Entry {
  CosNaming::NameComponent name;
  bool isContext = false;
};

// Every binding of a context, sorted by id then kind. The listing's
// iterator is destroyed on the server. CORBA exceptions pass through.
std::vector<Entry> ListContext(CosNaming::NamingContext_ptr context);

// What a path names: the bound reference and whether it is bound as a
// context. Throws Failure (NS_ERR_NOT_FOUND when nothing is bound there).
struct Resolved {
  CORBA::Object_var object;
  bool isContext = false;
};
Resolved ResolvePath(CosNaming::NamingContext_ptr root, const std::string& path,
                     const std::string& kind);

// The objects the library registered at a context: it binds each object
// under its path plus a process-id context and a node-id name, so these
// are the objects two levels below whose first name is a number.
struct Registration {
  std::string pid;
  std::string node;
  CORBA::Object_var object;
};
std::vector<Registration> RegisteredObjects(CosNaming::NamingContext_ptr context);

}  // namespace nsctl

#endif
