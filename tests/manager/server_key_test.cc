// The grammar of server keys.
#include <gtest/gtest.h>

#include "server_key.h"

namespace {

struct KeyCase {
  const char16_t* key;
  uint32_t type;
  const char16_t* target;
};

TEST(ServerKey, Grammar) {
  // The prefix alone does not decide the type: "ior:80" and "iiop:2809" are server keys, while
  // "ior:0080", "ior:0809", "iiop:65535" and "iiop:0" are IOR and IIOP keys.
  // "corbaloc:iiop:host:2809" also stays a server key.
  const KeyCase cases[] = {
      {u"srv1", NSKEY_SERVER, u"srv1"},
      {u"@cluster", NSKEY_SERVER, u"@cluster"},
      {u"ZEZ:srv1", NSKEY_SERVER, u"srv1"},
      {u"zez:srv1", NSKEY_SERVER, u"srv1"},
      {u"aps:1234", NSKEY_SERVER, u"aps:1234"},
      {u"host1:6400", NSKEY_SERVER, u"host1:6400"},
      {u"iiop:2809", NSKEY_SERVER, u"iiop:2809"},
      {u"ior:80", NSKEY_SERVER, u"ior:80"},
      {u"zez:65534", NSKEY_SERVER, u"zez:65534"},
      {u"ior:0080", NSKEY_IOR, u"ior:0080"},
      {u"ior:0809", NSKEY_IOR, u"ior:0809"},
      {u"iiop:65535", NSKEY_IIOP, u"iiop:65535"},
      {u"iiop:0", NSKEY_IIOP, u"iiop:0"},
      {u"IOR:0123abcd", NSKEY_IOR, u"IOR:0123abcd"},
      {u"iiop://host:2809/NameService", NSKEY_IIOP, u"iiop://host:2809/NameService"},
      {u"IIOP:host:2809", NSKEY_IIOP, u"IIOP:host:2809"},
      {u"corbaloc:iiop:host:2809", NSKEY_SERVER, u"corbaloc:iiop:host:2809"},
  };
  for (const KeyCase& c : cases) {
    SWCharStringCI proxy, target;
    // Seeded with 99 rather than an expected type, so the check below shows whether ParseServerKey
    // wrote the type at all, as long as no case expects 99.
    uint32_t type = 99;
    // ASSERT ends the test at the first key that does not parse, and the key printed in UTF-8
    // names the failing case; EXPECT on the lines below lets one key report several mismatches.
    ASSERT_TRUE(ParseServerKey(c.key, proxy, type, target)) << SWCharString(c.key).toUtf8();
    EXPECT_EQ(type, c.type) << SWCharString(c.key).toUtf8();
    // Keys with a "zez:" prefix in either case lose it when a name follows ("ZEZ:srv1" gives
    // "srv1"). "zez:65534" and every other case keep the whole key as target.
    EXPECT_EQ(target.str(), std::u16string(c.target)) << SWCharString(c.key).toUtf8();
    // No case in the table names a proxy, so a proxy part must never be filled in.
    EXPECT_TRUE(proxy.isEmpty());
  }
  SWCharStringCI proxy, target;
  uint32_t type = 0;
  // An empty key is refused rather than read as an empty server name.
  EXPECT_FALSE(ParseServerKey(u"", proxy, type, target));
}

}  // namespace
