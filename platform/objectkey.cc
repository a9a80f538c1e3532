// Translation of "IOR:" and "iiop" server keys into ORB addresses.
#include "objectkey.h"

namespace {

bool StartsWithNoCase(const SWCharString& text, const SWCharString& prefix) {
  return text.length() >= prefix.length() && text.left(prefix.length()).compareNoCase(prefix) == 0;
}

}  // namespace

SWCharString ObjectKeyToURI(const SWCharString& key) {
  // Any case of the "ior:" prefix is rewritten to upper-case "IOR:" with the rest kept, so
  // "ior:00ab" becomes "IOR:00ab".
  if (StartsWithNoCase(key, u"ior:")) return SWCharString(u"IOR:") + key.mid(4);
  if (!StartsWithNoCase(key, u"iiop:")) return key;
  SWCharString rest = key.mid(5);
  if (rest.left(2) == SWCharString(u"//")) rest = rest.mid(2);
  SWCharString address = rest;
  SWCharString objectKey = u"NameService";
  const size_t slash = rest.find(u'/');
  if (slash != SWCharString::npos) {
    address = rest.left(slash);
    if (slash + 1 < rest.length()) objectKey = rest.mid(slash + 1);
  }
  return SWCharString(u"corbaloc:iiop:1.2@") + address + u"/" + objectKey;
}
