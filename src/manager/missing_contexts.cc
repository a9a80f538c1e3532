// Creation of missing intermediate naming contexts.
#include "missing_contexts.h"

#include <string>

#include "trace.h"

namespace {

std::string Describe(const CosNaming::Name& name, CORBA::ULong count) {
  std::string text;
  for (CORBA::ULong i = 0; i < count; ++i) {
    if (i != 0) text += "/";
    text += name[i].id.in();
    if (name[i].kind.in()[0] != '\0') text += std::string(".") + name[i].kind.in();
  }
  return text;
}

}  // namespace

void CNSClientManager::CreateMissingContexts(CosNaming::NamingContext_ptr root,
                                             const CosNaming::Name& name,
                                             const CosNaming::Name& rest) {
  const CORBA::ULong firstMissing = name.length() - rest.length();
  CosNaming::Name prefix;
  prefix.length(firstMissing);
  for (CORBA::ULong i = 0; i < firstMissing; ++i) prefix[i] = name[i];
  // Every context up to, not including, the last name.
  for (CORBA::ULong i = firstMissing; i + 1 < name.length(); ++i) {
    prefix.length(i + 1);
    prefix[i] = name[i];
    try {
      // Under the caller's Remote on `root`: the timeout set for it holds.
      CosNaming::NamingContext_var created = root->bind_new_context(prefix);
    } catch (const CosNaming::NamingContext::AlreadyBound&) {
      // Another client created it meanwhile: that is what was wanted.
    }
  }
  STRACE(1, NSCLIENT_SRC,
         "CNSClientManager::CreateMissingContexts(): created the missing naming contexts of %1",
         Describe(name, name.length() - 1));
}
