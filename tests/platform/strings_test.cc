// Strings, server-ID strings, wildcard queries and environment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "env.h"
#include "query.h"
#include "serverid.h"
#include "swstring.h"
#include "utf8.h"

namespace {

// Converts to UTF-8 only so failure messages can print strings.
std::string U8(const SWCharString& s) { return s.toUtf8(); }

// ---------------------------------------------------------------- strings

TEST(SWCharString, Utf8RoundTrip) {
  // The cases cover empty, Latin and CJK text, and a character beyond the BMP that is stored as a
  // surrogate pair.
  const std::vector<std::u16string> cases = {u"", u"abc", u"\u00e9t\u00e9", u"\u65e5\u672c\u8a9e",
                                             u"\U0001F600 smile"};
  for (const auto& c : cases) {
    SWCharString s(c);
    std::string narrow;
    // ASSERT, because checking the decoded string is pointless if encoding failed.
    ASSERT_TRUE(s.copyTo(narrow));
    SWCharString back;
    ASSERT_TRUE(back.copyFrom(narrow));
    EXPECT_EQ(back.str(), c);
  }
  // The exact encoded bytes are checked, so a two-unit surrogate pair must become one four-byte
  // sequence.
  EXPECT_EQ(SWCharString(u"\u00e9").toUtf8(), "\xc3\xa9");
  EXPECT_EQ(SWCharString(u"\U0001F600").toUtf8(), "\xf0\x9f\x98\x80");
}

TEST(SWCharString, UnpairedSurrogatesFailToConvert) {
  // The cases are a lone high surrogate, a lone low one, a high surrogate followed by a
  // non-surrogate, and a low surrogate placed before a high one.
  const std::vector<std::u16string> bad = {std::u16string(1, char16_t(0xD800)),
                                           std::u16string(1, char16_t(0xDC00)),
                                           std::u16string(u"a") + char16_t(0xD83D) + u"b",
                                           std::u16string(1, char16_t(0xDE00)) + char16_t(0xD83D)};
  for (const auto& b : bad) {
    // copyTo fails without touching its output. toUtf8 instead returns "?" for the whole string.
    std::string narrow = "unchanged";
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
    SWCharString s(u"keep");
    // Only the size is printed, since the bytes themselves are not valid text.
    EXPECT_FALSE(s.copyFrom(b)) << "input bytes: " << b.size();
    EXPECT_EQ(s.str(), u"keep");
    // fromUtf8 replaces the whole input with "?", not just the bad bytes.
    EXPECT_EQ(SWCharString::fromUtf8(b).str(), u"?");
  }
}

// Names listed by a name server: UTF-8 when they are, else ISO-8859-1,
// never a replacement character.
TEST(WireNames, Utf8WhenValidElseLatin1) {
  // The choice covers the whole name. Only when every byte forms valid UTF-8 is it decoded as
  // UTF-8. Otherwise each byte becomes the code point of the same value, so a valid sequence mixed
  // with a stray byte is read byte by byte as well.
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
  // A null name gives an empty string.
  EXPECT_TRUE(DecodeWireName(nullptr).isEmpty());
}

TEST(Utf8Codec, LenientConversionsMarkWhatCannotBeConverted) {
  // Each invalid byte becomes its own U+FFFD, and nothing valid is swallowed. The overlong pair
  // gives two marks, and the "/" after it survives.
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
  // A lone surrogate is encoded as the UTF-8 bytes of U+FFFD, while the valid characters around it
  // are kept.
  EXPECT_EQ(EncodeUtf8Lenient(u"a" + std::u16string(1, char16_t(0xD800)) + u"-"), "a\xef\xbf\xbd-");
  EXPECT_EQ(EncodeUtf8Lenient(u"\U0001F600\u00e9"), "\xf0\x9f\x98\x80\xc3\xa9");
}

TEST(SWCharString, CaseInsensitiveAsciiAndLatin1) {
  // compareNoCase folds ASCII and Latin-1 letters, so accented capitals match their small forms.
  EXPECT_EQ(SWCharString(u"Hello").compareNoCase(u"hELLO"), 0);
  EXPECT_EQ(SWCharString(u"\u00c9T\u00c9").compareNoCase(u"\u00e9t\u00e9"), 0);
  // U+00D7 and U+00F7 are 0x20 apart, like case pairs, but they are signs, so they must not fold.
  EXPECT_NE(SWCharString(u"\u00d7").compareNoCase(u"\u00f7"), 0);  // x and / signs differ
  EXPECT_LT(SWCharString(u"abc").compareNoCase(u"ABD"), 0);
  // When one string is a prefix of the other, the longer one sorts after it.
  EXPECT_GT(SWCharString(u"abcd").compareNoCase(u"ABC"), 0);
  EXPECT_NE(SWCharString(u"Hello").compare(u"hello"), 0);
  // The CI wrapper compares without case, so "a" and "A" are equal and neither is less.
  EXPECT_TRUE(SWCharStringCI(u"Server:1") == SWCharStringCI(u"SERVER:1"));
  EXPECT_FALSE(SWCharStringCI(u"a") < SWCharStringCI(u"A"));
  // findNoCase returns the index where the match starts, and npos when there is none.
  EXPECT_EQ(SWCharString(u"xxHeLLo").findNoCase(u"hello"), 2u);
  EXPECT_EQ(SWCharString(u"xx").findNoCase(u"hello"), SWCharString::npos);
}

TEST(SWCharString, LeftRightMid) {
  SWCharString s(u"abcdef");
  // left, right and mid clamp counts that run past the end, and a mid start past the end gives an
  // empty string.
  EXPECT_EQ(s.left(2).str(), u"ab");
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
  // With room for 6, at most 5 characters plus the terminator fit: a 9-count source is cut to
  // "abcde", and a 3-count source gives 2 characters.
  char16_t buf[6];
  CopyStringN(buf, 6, u"abcdefgh", 9);
  EXPECT_EQ(std::u16string(buf), u"abcde");
  CopyStringN(buf, 6, u"ab", 3);
  EXPECT_EQ(std::u16string(buf), u"ab");
  CopyStringN(buf, 6, u"abcdef", 3);  // count includes the terminator
  EXPECT_EQ(std::u16string(buf), u"ab");
  buf[0] = u'x';
  // A destination size of 0 writes nothing, not even a terminator.
  CopyStringN(buf, 0, u"abc", 4);
  EXPECT_EQ(buf[0], u'x');
  // A null source writes an empty string.
  CopyStringN(buf, 6, nullptr, 4);
  EXPECT_EQ(buf[0], 0);
  // BoundedLength stops at the bound or at the terminator, whichever comes first, and a null
  // string has length 0.
  EXPECT_EQ(BoundedLength(u"abcdef", 3), 3u);
  EXPECT_EQ(BoundedLength(u"ab", 10), 2u);
  EXPECT_EQ(BoundedLength(nullptr, 10), 0u);
}

TEST(SWCharString, DecimalConversions) {
  EXPECT_EQ(StringConvFromInteger(0).str(), u"0");
  EXPECT_EQ(StringConvFromInteger(-42).str(), u"-42");
  struct Case {
    std::u16string text;
    bool ok;
    long long value;
  };
  // A single leading sign is allowed, then digits only. Empty text, a lone sign, trailing letters
  // and leading spaces are all rejected. Twenty nines exceed the long long range, so the
  // conversion fails instead of wrapping.
  const Case cases[] = {
      {u"0", true, 0},    {u"123", true, 123}, {u"-7", true, -7},
      {u"+7", true, 7},   {u"", false, 0},     {u"-", false, 0},
      {u"12a", false, 0}, {u" 1", false, 0},   {u"99999999999999999999", false, 0}};
  for (const auto& c : cases) {
    // The -999 preset shows whether the value was written. It is compared only on success, because
    // a failed parse leaves the value unspecified.
    long long v = -999;
    EXPECT_EQ(SWCharStringConv::FromString(c.text, v), c.ok) << U8(c.text);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

// ------------------------------------------------------- server-ID strings

TEST(SServerIDString, CountsAndNames) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> names;  // as written
  };
  // Splitting happens at unescaped dots, and names are returned still escaped. An escaped
  // backslash before a dot leaves the dot as a separator, while an odd backslash escapes it. A
  // trailing backslash is an ordinary character.
  const Case cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a.b.c", {u"a", u"b", u"c"}},
      {u"a..b", {u"a", u"", u"b"}},
      {u".", {u"", u""}},
      {u"a.", {u"a", u""}},
      {u"a\\.b.c", {u"a\\.b", u"c"}},
      {u"a\\\\.b", {u"a\\\\", u"b"}},
      {u"a\\\\\\.b", {u"a\\\\\\.b"}},
      {u"x\\y.z", {u"x\\y", u"z"}},  // a backslash before another character is ordinary
      {u"trail\\", {u"trail\\"}},
      {u"127\\.0\\.0\\.1:2809", {u"127\\.0\\.0\\.1:2809"}},
  };
  for (const auto& c : cases) {
    SServerIDString id(c.text);
    // ASSERT stops this case, because the loop below indexes by the expected count.
    ASSERT_EQ(id.getNNames(), c.names.size()) << U8(c.text);
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(id.getNameAt(i).str(), c.names[i]) << U8(c.text) << " name " << i;
      // The position overload of getNameAt must agree with the index overload.
      const SIDPosition pos = id.getNthNamePosition(i);
      ASSERT_TRUE(pos.isValid());
      EXPECT_EQ(id.getNameAt(pos).str(), c.names[i]);
    }
    // An index one past the end gives an invalid position and an empty name.
    EXPECT_FALSE(id.getNthNamePosition(c.names.size()).isValid());
    EXPECT_EQ(id.getNameAt(c.names.size()).str(), u"");
  }
}

TEST(SServerIDString, Positions) {
  // Positions count raw characters. The escaped dot at index 5 does not split, so the third name
  // starts at 8.
  SServerIDString id(u"ab.c\\.d.e");
  EXPECT_EQ(id.getNthNamePosition(0).getCharIndex(), 0u);
  EXPECT_EQ(id.getNthNamePosition(1).getCharIndex(), 3u);
  EXPECT_EQ(id.getNthNamePosition(2).getCharIndex(), 8u);
  EXPECT_FALSE(id.getNthNamePosition(3).isValid());
  // An invalid position still reads as index 0, so only isValid separates it from name 0.
  EXPECT_EQ(id.getNthNamePosition(3).getCharIndex(), 0u);
  EXPECT_FALSE(SServerIDString().getNthNamePosition(0).isValid());
  EXPECT_EQ(id.getNameAt(SIDPosition()).str(), u"");
  // mid returns the raw text, escape included.
  EXPECT_EQ(id.mid(3, 4).str(), u"c\\.d");
}

TEST(SServerIDString, JoinedNamesSplitBackIntoTheSameNames) {
  const std::vector<std::vector<std::u16string>> lists = {
      {u"a"},
      {u"a", u"b", u"c"},
      {u"with.dot", u"back\\slash", u"both.\\."},
      {u"", u"x"},
      {u"x", u""},
      {u"", u"", u""},
      {u"127.0.0.1:2809", u"cluster@10.0.0.1:1"},
      {u"\\", u".", u"\\."},
  };
  for (const auto& names : lists) {
    SServerIDString id;
    // false escapes each plain name, so unescaping getNameAt restores it.
    for (const auto& n : names) id.addNextName(n, false);
    ASSERT_EQ(id.getNNames(), names.size()) << U8(id.text());
    for (size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(SServerIDString::Unescape(id.getNameAt(i)).str(), names[i]) << U8(id.text());
    // The written names go back unchanged (as a name server would list them).
    SServerIDString again;
    // true appends escaped names as they are, rebuilding identical text.
    for (size_t i = 0; i < names.size(); ++i) again.addNextName(id.getNameAt(i), true);
    EXPECT_EQ(again.text().str(), id.text().str());
  }
  SServerIDString one;
  // One empty name counts as one valid name, whereas empty text has none.
  one.addNextName(u"", false);
  EXPECT_EQ(one.getNNames(), 1u);
  EXPECT_TRUE(one.getNthNamePosition(0).isValid());
}

TEST(SServerIDString, EscapeAndUnescape) {
  // Dots and backslashes get a backslash before them, and Unescape reverses this.
  EXPECT_EQ(SServerIDString::Escape(u"a.b\\c").str(), u"a\\.b\\\\c");
  EXPECT_EQ(SServerIDString::Unescape(u"a\\.b\\\\c").str(), u"a.b\\c");
  // A backslash before an ordinary letter or at the end survives Unescape.
  EXPECT_EQ(SServerIDString::Unescape(u"a\\bc\\").str(), u"a\\bc\\");
}

TEST(STEVServerIDString, ForServerKindHasFiveNames) {
  // The kind becomes the fifth name after a fixed four-name prefix.
  const STEVServerIDString id = STEVServerIDString::ForServerKind(u"ZEZServer");
  EXPECT_EQ(id.text().str(), u"TEV.Platform.Registry.Servers.ZEZServer");
  EXPECT_EQ(id.getNNames(), 5u);
  EXPECT_EQ(id.getNameAt(4).str(), u"ZEZServer");
  // The kind's dot is escaped, so the count stays at 5.
  EXPECT_EQ(STEVServerIDString::ForServerKind(u"odd.kind").getNNames(), 5u);
}

TEST(STEVServerIDString, RegistrationNames) {
  // Dots in the host are escaped. An empty cluster omits the "@", a leading "@" is not doubled,
  // and an IPv6 host gets brackets.
  EXPECT_EQ(STEVServerIDString::RegistrationName(u"", u"127.0.0.1", 2809).str(),
            u"127\\.0\\.0\\.1:2809");
  EXPECT_EQ(STEVServerIDString::RegistrationName(u"prod", u"host", 1).str(), u"prod@host:1");
  EXPECT_EQ(STEVServerIDString::RegistrationName(u"@prod", u"host", 1).str(), u"prod@host:1");
  EXPECT_EQ(STEVServerIDString::RegistrationName(u"", u"::1", 5).str(), u"[::1]:5");
  // The registration name becomes a sixth name after the ForServerKind names.
  const STEVServerIDString reg =
      STEVServerIDString::ForRegistration(u"ZEZServer", u"c1", u"h.example", 7);
  EXPECT_EQ(reg.getNNames(), 6u);
  EXPECT_EQ(reg.getNameAt(5).str(), u"c1@h\\.example:7");
}

// getMachineName on registration ids (the cluster name that the connection
// check reads from them is tested against a name server, in the manager
// tests).
TEST(STEVServerIDString, MachineName) {
  struct Case {
    std::u16string cluster, host;
    int port;
    std::u16string machine;
  };
  // The machine name drops the cluster and the escapes, and keeps the brackets around an IPv6
  // host.
  const Case cases[] = {
      {u"", u"127.0.0.1", 2809, u"127.0.0.1:2809"},
      {u"prod", u"127.0.0.1", 2809, u"127.0.0.1:2809"},
      {u"@prod", u"srv1", 6400, u"srv1:6400"},
      {u"c", u"::1", 1, u"[::1]:1"},
      {u"", u"host", 5, u"host:5"},
  };
  for (const auto& c : cases) {
    const STEVServerIDString id =
        STEVServerIDString::ForRegistration(u"ZEZServer", c.cluster, c.host, c.port);
    SWCharString machine;
    SIDPosition pos;
    ASSERT_TRUE(id.getMachineName(machine, pos));
    EXPECT_EQ(machine.str(), c.machine);
    EXPECT_TRUE(pos.isValid());
  }
}

TEST(STEVServerIDString, MachineNameEdgeCases) {
  // The preset values show the failure path: an empty id returns false and leaves the position
  // invalid.
  SWCharString machine = u"old";
  SIDPosition pos(3);
  EXPECT_FALSE(STEVServerIDString(u"").getMachineName(machine, pos));
  EXPECT_FALSE(pos.isValid());

  // Last "@" wins; the position points after it.
  STEVServerIDString id(u"a.b.c.d.e.x@y@host:1");
  ASSERT_TRUE(id.getMachineName(machine, pos));
  EXPECT_EQ(machine.str(), u"host:1");
  EXPECT_EQ(pos.getCharIndex(), 14u);

  // Fewer than six names still work, because the machine name comes from the last name.
  STEVServerIDString shortId(u"a.b.c@host:1");
  ASSERT_TRUE(shortId.getMachineName(machine, pos));
  EXPECT_EQ(machine.str(), u"host:1");

  // With no "@", the whole single name is the machine name, starting at 0.
  STEVServerIDString single(u"justone");
  ASSERT_TRUE(single.getMachineName(machine, pos));
  EXPECT_EQ(machine.str(), u"justone");
  EXPECT_EQ(pos.getCharIndex(), 0u);
}

// ------------------------------------------------------------------ queries

TEST(SQueryString, Matching) {
  struct Case {
    std::u16string pattern, candidate;
    bool match;
  };
  // "%" matches any run of characters, including none. Everything else is literal and matched
  // without regard to case, and the whole candidate must be used up, so "abc" rejects both "abcd"
  // and "ab".
  const Case cases[] = {
      {u"%", u"", true},
      {u"%", u"anything.at.all", true},
      {u"", u"", true},
      {u"", u"a", false},
      {u"abc", u"abc", true},
      {u"abc", u"ABC", true},
      {u"ABC", u"abc", true},
      {u"\u00c9t\u00e9", u"\u00e9T\u00c9", true},
      {u"abc", u"abcd", false},
      {u"abc", u"ab", false},
      {u"a%", u"a", true},
      {u"a%", u"abc.def", true},
      {u"%c", u"abc", true},
      {u"%c", u"abd", false},
      {u"a%c", u"ac", true},
      {u"a%c", u"a.b.c", true},
      {u"a%c", u"a.b.cd", false},
      {u"%.%", u"a.b", true},
      {u"%.%", u"ab", false},
      {u"a.b", u"aXb", false},  // "." is literal
      {u"a_b", u"axb", false},  // "_" is literal
      {u"a*b", u"axb", false},  // "*" is literal
      {u"a*b", u"a*b", true},
      {u"%%", u"x", true},
      {u"a%b%c", u"aXbYc", true},
      {u"a%b%c", u"aXcYb", false},
      {u"%ab%ab", u"xabyab", true},
      {u"%aab", u"aaab", true},
      {u"TEV.Platform.Registry.Servers.ZEZServer.%",
       u"tev.platform.registry.servers.zezserver.c@h:1", true},
      {u"TEV.Platform.Registry.Servers.ZEZServer.%", u"TEV.Platform.Registry.Servers.ZEZServer",
       false},
  };
  for (const auto& c : cases) {
    SQueryString q(c.pattern);
    // parse must succeed before like is called, and ASSERT skips like when it fails.
    ASSERT_TRUE(q.parse());
    EXPECT_EQ(q.like(c.candidate), c.match) << U8(c.pattern) << " ~ " << U8(c.candidate);
  }
}

TEST(SQueryString, PathologicalPatternIsNotExponential) {
  std::u16string pattern;
  // Forty "%a" pairs and a final "%b", set against 5000 "a"s and no "b", is the worst case for a
  // matcher that backtracks on each wildcard.
  for (int i = 0; i < 40; ++i) pattern += u"%a";
  pattern += u"%b";
  const std::u16string candidate(5000, u'a');
  SQueryString q(pattern);
  ASSERT_TRUE(q.parse());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(q.like(candidate));
  // With the "b" appended, the last "%b" can match the final character.
  EXPECT_TRUE(q.like(candidate + u"b"));
  // An exponential matcher would not finish at all; a generous bound.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// --------------------------------------------------------------- environment

TEST(SEnv, GetEnv) {
  // GetEnv decodes the variable's value as UTF-8 when it is valid.
  setenv("NSCLIENT_TEST_VAR", "caf\xc3\xa9", 1);
  EXPECT_EQ(SEnv::GetEnv("NSCLIENT_TEST_VAR").str(), u"caf\u00e9");
  setenv("NSCLIENT_TEST_VAR", "caf\xe9", 1);  // Latin-1, not UTF-8
  // Bytes that are not valid UTF-8 are read as Latin-1, so both spellings give the same string.
  EXPECT_EQ(SEnv::GetEnv("NSCLIENT_TEST_VAR").str(), u"caf\u00e9");
  unsetenv("NSCLIENT_TEST_VAR");
  // An unset variable and a null name both give an empty string rather than an error.
  EXPECT_TRUE(SEnv::GetEnv("NSCLIENT_TEST_VAR").isEmpty());
  EXPECT_TRUE(SEnv::GetEnv(nullptr).isEmpty());
  // The process ID must agree with getpid, after widening it to unsigned long.
  EXPECT_EQ(CSIProcess::GetCurrentProcessID(), static_cast<unsigned long>(getpid()));
}

}  // namespace
