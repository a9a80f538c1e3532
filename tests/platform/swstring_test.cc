// SWCharString: UTF-8 conversion, comparison ignoring case, cutting and
// the bounded copies into caller buffers.
#include "swstring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each case goes from UTF-16 to UTF-8 and back and must come back equal. The cases cover empty
// input, ASCII, accented Latin-1, CJK, and a character outside the BMP, which UTF-16 holds as a
// surrogate pair.
TEST(SWCharString, Utf8RoundTrip) {
  const std::vector<std::u16string> cases = {u"", u"abc", u"\u00e9t\u00e9", u"\u65e5\u672c\u8a9e",
                                             u"\U0001F600 smile"};
  for (const auto& c : cases) {
    SWCharString s(c);
    std::string narrow;
    ASSERT_TRUE(s.copyTo(narrow));
    SWCharString back;
    ASSERT_TRUE(back.copyFrom(narrow));
    EXPECT_EQ(back.str(), c);
  }
  // Exact bytes are checked as well as the round trip, because two converters that erred in
  // matching ways would still round-trip.
  EXPECT_EQ(SWCharString(u"\u00e9").toUtf8(), "\xc3\xa9");
  EXPECT_EQ(SWCharString(u"\U0001F600").toUtf8(), "\xf0\x9f\x98\x80");
}

// The cases are a lone high surrogate, a lone low one, a high one followed by an ordinary letter,
// and a low one placed before a high one.
TEST(SWCharString, UnpairedSurrogatesFailToConvert) {
  const std::vector<std::u16string> bad = {std::u16string(1, char16_t(0xD800)),
                                           std::u16string(1, char16_t(0xDC00)),
                                           std::u16string(u"a") + char16_t(0xD83D) + u"b",
                                           std::u16string(1, char16_t(0xDE00)) + char16_t(0xD83D)};
  for (const auto& b : bad) {
    std::string narrow = "unchanged";
    // A failed copyTo leaves its target as it was, while toUtf8 gives a single "?" for the whole
    // string rather than partial output.
    EXPECT_FALSE(SWCharString(b).copyTo(narrow));
    EXPECT_EQ(narrow, "unchanged");
    EXPECT_EQ(SWCharString(b).toUtf8(), "?");
  }
}

TEST(SWCharString, InvalidUtf8FailsToConvert) {
  const std::vector<std::string> bad = {
      "\x80",              // lone continuation byte
      "\xc3",              // truncated sequence
      "a\xe2\x82",         // truncated three-byte sequence
      "\xc0\xaf",          // overlong "/"
      "\xe0\x80\xaf",      // overlong
      "\xed\xa0\x80",      // encoded surrogate
      "\xf4\x90\x80\x80",  // above U+10FFFF
      "\xff",              // invalid lead byte
      "\xc3\x28",          // bad continuation
  };
  for (const auto& b : bad) {
    // Starting from a non-empty value shows that a failed copyFrom keeps the old contents instead
    // of clearing them.
    SWCharString s(u"keep");
    EXPECT_FALSE(s.copyFrom(b)) << "input bytes: " << b.size();
    EXPECT_EQ(s.str(), u"keep");
    EXPECT_EQ(SWCharString::fromUtf8(b).str(), u"?");
  }
}

TEST(SWCharString, CaseInsensitiveAsciiAndLatin1) {
  EXPECT_EQ(SWCharString(u"Hello").compareNoCase(u"hELLO"), 0);
  EXPECT_EQ(SWCharString(u"\u00c9T\u00c9").compareNoCase(u"\u00e9t\u00e9"), 0);
  // These two code points lie 0x20 apart inside the Latin-1 letter ranges, like the case pairs
  // around them, but they are signs, so folding them as letters would wrongly make them equal.
  EXPECT_NE(SWCharString(u"\u00d7").compareNoCase(u"\u00f7"), 0);  // x and / signs differ
  // Comparison happens after folding: "abc" against "ABD" is decided by c < d, and an equal prefix
  // with extra characters sorts after.
  EXPECT_LT(SWCharString(u"abc").compareNoCase(u"ABD"), 0);
  EXPECT_GT(SWCharString(u"abcd").compareNoCase(u"ABC"), 0);
  EXPECT_NE(SWCharString(u"Hello").compare(u"hello"), 0);
  EXPECT_TRUE(SWCharStringCI(u"Server:1") == SWCharStringCI(u"SERVER:1"));
  EXPECT_FALSE(SWCharStringCI(u"a") < SWCharStringCI(u"A"));
  // findNoCase gives the index of the first match, 2 here, and npos when the needle is longer than
  // the text.
  EXPECT_EQ(SWCharString(u"xxHeLLo").findNoCase(u"hello"), 2u);
  EXPECT_EQ(SWCharString(u"xx").findNoCase(u"hello"), SWCharString::npos);
}

TEST(SWCharString, LeftRightMid) {
  SWCharString s(u"abcdef");
  EXPECT_EQ(s.left(2).str(), u"ab");
  // left and right clamp counts past the length to the whole string, and mid gives empty when it
  // starts past the end.
  EXPECT_EQ(s.left(99).str(), u"abcdef");
  EXPECT_EQ(s.right(2).str(), u"ef");
  EXPECT_EQ(s.right(99).str(), u"abcdef");
  EXPECT_EQ(s.mid(2, 3).str(), u"cde");
  EXPECT_EQ(s.mid(4).str(), u"ef");
  EXPECT_EQ(s.mid(99).str(), u"");
  EXPECT_EQ(s.find(u"cd"), 2u);
  EXPECT_EQ(s.find(u'z'), SWCharString::npos);
}

TEST(SWCharString, CopyStringNTruncatesAndTerminates) {
  char16_t buf[6];
  // At most dest count minus one characters are copied and a terminator is always written: 9
  // source slots into 6 give "abcde".
  CopyStringN(buf, 6, u"abcdefgh", 9);
  EXPECT_EQ(std::u16string(buf), u"abcde");
  CopyStringN(buf, 6, u"ab", 3);
  EXPECT_EQ(std::u16string(buf), u"ab");
  // A source count of 3 includes the terminator, so only two characters fit.
  CopyStringN(buf, 6, u"abcdef", 3);  // count includes the terminator
  EXPECT_EQ(std::u16string(buf), u"ab");
  buf[0] = u'x';
  // A destination count of 0 writes nothing, and buf[0] keeps its 'x'.
  CopyStringN(buf, 0, u"abc", 4);
  EXPECT_EQ(buf[0], u'x');
  CopyStringN(buf, 6, nullptr, 4);
  EXPECT_EQ(buf[0], 0);
  // The length stops at the bound or the terminator, whichever comes first, and a null pointer
  // counts as 0.
  EXPECT_EQ(BoundedLength(u"abcdef", 3), 3u);
  EXPECT_EQ(BoundedLength(u"ab", 10), 2u);
  EXPECT_EQ(BoundedLength(nullptr, 10), 0u);
}

}  // namespace
