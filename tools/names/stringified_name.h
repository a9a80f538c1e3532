// Stringified CosNaming names and corbaname URLs, as NamingContextExt
// defines them: components separated by "/", id and kind by ".", and a
// backslash escaping "/", "." or "\" inside an id or kind.
#ifndef NSSERVER_STRINGIFIED_NAME_H
#define NSSERVER_STRINGIFIED_NAME_H

#include <omniORB4/CORBA.h>

#include <string>

// "id.kind/id.kind/...": a component with an empty kind is written without
// the ".", one with an empty id and kind as ".". Throws
// NamingContext::InvalidName for an empty name.
std::string NameToString(const CosNaming::Name& name);

// The reverse of NameToString. Throws NamingContext::InvalidName for an
// empty text, an empty component, a second "." in a component, a "." with
// an id but no kind after it, and a backslash before anything but "/",
// "." or "\" (or at the end).
CosNaming::Name StringToName(const std::string& text);

// "corbaname:<address>#<name>", the name escaped for a URL (every byte
// outside the unreserved and reserved characters of a URI as %xx); no "#"
// part for an empty name. The address is a list of "rir:", ":" or
// "iiop:" addresses ([major.minor@]host[:port]) separated by ",",
// optionally followed by "/" and an object key. Throws
// NamingContextExt::InvalidAddress for another address, then
// NamingContext::InvalidName for a name StringToName refuses.
std::string NameToUrl(const std::string& address, const std::string& name);

#endif
