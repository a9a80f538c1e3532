// Object-key forms of server keys and their translation into addresses
// that the ORB's string_to_object understands.
//
// Accepted forms:
//   IOR:<hex>                       a stringified reference, "ior" in any case
//   iiop://host:port[/objectkey]    an IIOP address
//   iiop:host:port[/objectkey]      the same without the slashes
// An IIOP address becomes corbaloc:iiop:1.2@host:port/objectkey; the object
// key defaults to "NameService". Other text is passed on unchanged.
#ifndef NSCLIENT_PLATFORM_OBJECTKEY_H
#define NSCLIENT_PLATFORM_OBJECTKEY_H

#include "swstring.h"

SWCharString ObjectKeyToURI(const SWCharString& key);

#endif
