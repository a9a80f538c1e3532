// "%" wildcard patterns: what matches, and a pattern that would take an
// exponential matcher forever (the test's time limit catches that one).
#include "query.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Converts to UTF-8 only so a failing expectation can print the pattern and candidate through
// gtest's narrow output stream.
std::string U8(const SWCharString& s) { return s.toUtf8(); }

TEST(SQueryString, Matching) {
  struct Case {
    std::u16string pattern, candidate;
    bool match;
  };
  // "%" stands for any run of characters, including none, and every other character must match one
  // for one, ignoring case. The whole candidate must be used up, so "a%c" rejects "a.b.cd" because
  // the "d" is left over. "%c" rejects "abd" because the last character must be "c".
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
    // The pattern is handed over as a whole and matched with like.
    SQueryString q(c.pattern);
    EXPECT_EQ(q.like(c.candidate), c.match) << U8(c.pattern) << " ~ " << U8(c.candidate);
  }
}

TEST(SQueryString, PathologicalPatternIsNotExponential) {
  std::u16string pattern;
  // The pattern is 40 "%a" pairs and then "%b". A matcher that retries every split point of each
  // "%" would try a vast number of ways to place 40 "a"s among 5000 characters before it found no
  // "b".
  for (int i = 0; i < 40; ++i) pattern += u"%a";
  pattern += u"%b";
  const std::u16string candidate(5000, u'a');
  SQueryString q(pattern);
  EXPECT_FALSE(q.like(candidate));
  // With a "b" appended, the final "%b" can take the last character, so the same pattern must now
  // succeed.
  EXPECT_TRUE(q.like(candidate + u"b"));
}

}  // namespace
