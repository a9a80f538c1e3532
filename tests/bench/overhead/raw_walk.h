// A hand-written search that makes the remote calls NS_FindNSItems makes
// for the pattern "%" of kind "%" below a one-name context: resolve the
// context; list it in batches of ten and resolve every binding; then walk
// each found context, listing in batches of ten, resolving every binding,
// narrowing and descending into contexts and keeping objects. Iterators
// are destroyed after their listing. With a timeout, every reference the
// walk calls gets it first, as the library sets its call timeout on every
// reference of the name server.
#ifndef NSBENCH_RAW_WALK_H
#define NSBENCH_RAW_WALK_H

#include <omniORB4/CORBA.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nsbench {

struct RawFound {
  std::string path;  // dotted path below the searched context
  std::string kind;
  CORBA::Object_var object;
};

// The objects found below `context`, as NS_FindNSItems finds them.
std::vector<RawFound> RawFindAll(CosNaming::NamingContext_ptr root, const std::string& context,
                                 uint32_t timeoutMs);

}  // namespace nsbench

#endif
