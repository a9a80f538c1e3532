// Creating the naming contexts that a bind, rebind or rename needs when
// the name server does not create them itself. Servers that follow the
// naming standard strictly (omniNames among them) answer NotFound with
// missing_node; the platform's own servers create them and never do.
#ifndef NSCLIENT_MANAGER_MISSING_CONTEXTS_H
#define NSCLIENT_MANAGER_MISSING_CONTEXTS_H

#include "manager.h"

// `operation` runs once; when it fails because a context on the way to
// `name` is missing, the missing contexts are created from the first one
// that `rest_of_name` names, and it runs exactly once more. Any other
// failure, and the second attempt's, reach the caller as they are. The
// caller bounds the calls (Remote on `root`).
template <typename Operation>
void CNSClientManager::WithMissingContexts(CosNaming::NamingContext_ptr root,
                                           const CosNaming::Name& name, Operation&& operation) {
  try {
    operation();
  } catch (const CosNaming::NamingContext::NotFound& notFound) {
    // Only a missing context on the way: the last name itself is never one.
    if (notFound.why != CosNaming::NamingContext::missing_node ||
        notFound.rest_of_name.length() < 2 || notFound.rest_of_name.length() > name.length())
      throw;
    CreateMissingContexts(root, name, notFound.rest_of_name);
    operation();
  }
}

#endif
