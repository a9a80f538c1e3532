// Server-ID strings over the dotted-path grammar: names, positions and the
// server registry paths built from them.
#include "serverid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Converts to UTF-8 only so failure messages can print the id text.
std::string U8(const SWCharString& s) { return s.toUtf8(); }

TEST(SServerIDString, CountsAndNames) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> names;  // as written
  };
  // Names split at unescaped dots, and a backslash escapes the next dot or backslash. With two
  // backslashes before a dot, the backslashes pair up and the dot separates names. With three, the
  // third escapes the dot, so the text stays one name. getNameAt returns names still escaped.
  // Empty text has no names, while "." has two empty ones.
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
    // ASSERT ends this case on a count mismatch, because the loop below indexes names by the
    // expected count.
    ASSERT_EQ(id.getNNames(), c.names.size()) << U8(c.text);
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(id.getNameAt(i).str(), c.names[i]) << U8(c.text) << " name " << i;
      // A position from getNthNamePosition must lead getNameAt to the same name as the index
      // overload does.
      const SIDPosition pos = id.getNthNamePosition(i);
      ASSERT_TRUE(pos.isValid());
      EXPECT_EQ(id.getNameAt(pos).str(), c.names[i]);
    }
    // One past the last name gives an invalid position and an empty name, not an error.
    EXPECT_FALSE(id.getNthNamePosition(c.names.size()).isValid());
    EXPECT_EQ(id.getNameAt(c.names.size()).str(), u"");
  }
}

TEST(SServerIDString, Positions) {
  // The text is a, b, dot, c, backslash, dot, d, dot, e. Name 1 starts at 3, after "ab.". The
  // escaped dot at 5 does not split. The dot at 7 does, so name 2 starts at 8.
  SServerIDString id(u"ab.c\\.d.e");
  EXPECT_EQ(id.getNthNamePosition(0).getCharIndex(), 0u);
  EXPECT_EQ(id.getNthNamePosition(1).getCharIndex(), 3u);
  EXPECT_EQ(id.getNthNamePosition(2).getCharIndex(), 8u);
  EXPECT_FALSE(id.getNthNamePosition(3).isValid());
  // An invalid position still reports index 0, the same as name 0, so callers must test isValid
  // rather than the index.
  EXPECT_EQ(id.getNthNamePosition(3).getCharIndex(), 0u);
  EXPECT_FALSE(SServerIDString().getNthNamePosition(0).isValid());
  EXPECT_EQ(id.getNameAt(SIDPosition()).str(), u"");
  // mid works on the raw text: characters 3 to 6 are "c", backslash, dot, "d", with the escape
  // kept.
  EXPECT_EQ(id.mid(3, 4).str(), u"c\\.d");
}

TEST(SServerIDString, JoinedNamesSplitBackIntoTheSameNames) {
  // Names that hold dots, backslashes or nothing at all check that escaping on add and unescaping
  // on read undo each other.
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
    // With false, each plain name is escaped on the way in. Unescaping getNameAt therefore gives
    // the original back.
    for (const auto& n : names) id.addNextName(n, false);
    ASSERT_EQ(id.getNNames(), names.size()) << U8(id.text());
    for (size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(SServerIDString::Unescape(id.getNameAt(i)).str(), names[i]) << U8(id.text());
    // The written names go back unchanged (as a name server would list them).
    SServerIDString again;
    // With true, the already escaped names are appended as they are. That is why the rebuilt text
    // equals the first one character for character.
    for (size_t i = 0; i < names.size(); ++i) again.addNextName(id.getNameAt(i), true);
    EXPECT_EQ(again.text().str(), id.text().str());
  }
  SServerIDString one;
  // One empty name still counts as one valid name, whereas an id built from empty text has none.
  one.addNextName(u"", false);
  EXPECT_EQ(one.getNNames(), 1u);
  EXPECT_TRUE(one.getNthNamePosition(0).isValid());
}

TEST(SServerIDString, EscapeAndUnescape) {
  // Escape puts a backslash before each dot and each backslash, and Unescape removes them again.
  EXPECT_EQ(SServerIDString::Escape(u"a.b\\c").str(), u"a\\.b\\\\c");
  EXPECT_EQ(SServerIDString::Unescape(u"a\\.b\\\\c").str(), u"a.b\\c");
  // A backslash before an ordinary letter, or at the very end, is kept rather than dropped.
  EXPECT_EQ(SServerIDString::Unescape(u"a\\bc\\").str(), u"a\\bc\\");
}

TEST(STEVServerIDString, ForServerKindHasFiveNames) {
  // The kind becomes the fifth name, after a fixed four-name prefix.
  const STEVServerIDString id = STEVServerIDString::ForServerKind(u"ZEZServer");
  EXPECT_EQ(id.text().str(), u"TEV.Platform.Registry.Servers.ZEZServer");
  EXPECT_EQ(id.getNNames(), 5u);
  EXPECT_EQ(id.getNameAt(4).str(), u"ZEZServer");
  // The kind's dot is escaped rather than treated as a separator, so there are still 5 names.
  EXPECT_EQ(STEVServerIDString::ForServerKind(u"odd.kind").getNNames(), 5u);
}

TEST(STEVServerIDString, RegistrationNames) {
  // The name is built as cluster, "@", host, ":", port, with dots escaped. An empty cluster drops
  // the "@". A leading "@" in the cluster is not doubled. An IPv6 host is put in brackets.
  EXPECT_EQ(STEVServerIDString::RegistrationName(u"", u"127.0.0.1", 2809).str(),
            u"127\\.0\\.0\\.1:2809");
  EXPECT_EQ(STEVServerIDString::RegistrationName(u"prod", u"host", 1).str(), u"prod@host:1");
  EXPECT_EQ(STEVServerIDString::RegistrationName(u"@prod", u"host", 1).str(), u"prod@host:1");
  EXPECT_EQ(STEVServerIDString::RegistrationName(u"", u"::1", 5).str(), u"[::1]:5");
  // The registration name is appended as a sixth name after the five of ForServerKind, with the
  // host's dot escaped inside that one name.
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
  // The machine name is the host:port part, unescaped and without the cluster. IPv6 hosts stay in
  // brackets.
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
  // The preset values make the failure path visible: an empty id returns false and leaves the
  // position invalid.
  SWCharString machine = u"old";
  SIDPosition pos(3);
  EXPECT_FALSE(STEVServerIDString(u"").getMachineName(machine, pos));
  EXPECT_FALSE(pos.isValid());

  // Last "@" wins; the position points after it.
  STEVServerIDString id(u"a.b.c.d.e.x@y@host:1");
  ASSERT_TRUE(id.getMachineName(machine, pos));
  EXPECT_EQ(machine.str(), u"host:1");
  EXPECT_EQ(pos.getCharIndex(), 14u);

  // An id with fewer than six names still has its machine name read from its last name.
  STEVServerIDString shortId(u"a.b.c@host:1");
  ASSERT_TRUE(shortId.getMachineName(machine, pos));
  EXPECT_EQ(machine.str(), u"host:1");

  // With no "@" and only one name, the whole name is the machine name and the position is 0.
  STEVServerIDString single(u"justone");
  ASSERT_TRUE(single.getMachineName(machine, pos));
  EXPECT_EQ(machine.str(), u"justone");
  EXPECT_EQ(pos.getCharIndex(), 0u);
}

}  // namespace
