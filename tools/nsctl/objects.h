// Object references given on the command line.
#ifndef NSCTL_OBJECTS_H
#define NSCTL_OBJECTS_H

#include <omniORB4/CORBA.h>

#include <string>

namespace nsctl {

// A reference from its stringified form (IOR:, corbaloc:, corbaname:);
// throws UsageError (for `command`) when omniORB cannot parse it or it is
// nil. Nothing is contacted.
CORBA::Object_ptr ParseReference(CORBA::ORB_ptr orb, const std::string& command,
                                 const std::string& text);

}  // namespace nsctl

#endif
