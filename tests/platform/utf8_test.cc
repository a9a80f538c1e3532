// The UTF-8 codec of names: names listed by a name server, and the lenient
// conversions that mark what cannot be converted.
#include <gtest/gtest.h>

#include <string>

#include "swstring.h"
#include "utf8.h"

namespace {

// Names listed by a name server: UTF-8 when they are, else ISO-8859-1,
// never a replacement character.
TEST(WireNames, Utf8WhenValidElseLatin1) {
  const struct {
    const char* wire;
    std::u16string text;
  } cases[] = {
      {"Combe", u"Combe"},
      {"Comb\xc3\xa9", u"Comb\u00e9"},          // UTF-8
      {"Comb\xe9", u"Comb\u00e9"},              // ISO-8859-1 from another client
      {"\xe4\xb8\xad", u"\u4e2d"},              // CJK in UTF-8
      {"caf\xc3", u"caf\u00c3"},                // truncated UTF-8: every byte kept
      {"\xc3\xa9\xe9", u"\u00c3\u00a9\u00e9"},  // mixed: the whole name is Latin-1
      {"\xf0\x9f\x98\x80", u"\U0001F600"},      // beyond the BMP
      {"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeWireName(c.wire).str(), c.text) << c.wire;
  EXPECT_TRUE(DecodeWireName(nullptr).isEmpty());
}

TEST(Utf8Codec, LenientConversionsMarkWhatCannotBeConverted) {
  const struct {
    std::string utf8;
    std::u16string text;
  } decoded[] = {
      {"a\xff-", u"a\uFFFD-"},
      {"\xe2\x82", u"\uFFFD\uFFFD"},            // truncated: each byte marked, none swallowed
      {"\xc0\xaf/", u"\uFFFD\uFFFD/"},          // overlong
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xc3\xa9\xe4\xb8\xad", u"\u00e9\u4e2d"},
  };
  for (const auto& c : decoded) EXPECT_EQ(DecodeUtf8Lenient(c.utf8), c.text) << c.utf8;
  EXPECT_EQ(EncodeUtf8Lenient(u"a" + std::u16string(1, char16_t(0xD800)) + u"-"), "a\xef\xbf\xbd-");
  EXPECT_EQ(EncodeUtf8Lenient(u"\U0001F600\u00e9"), "\xf0\x9f\x98\x80\xc3\xa9");
}

}  // namespace
