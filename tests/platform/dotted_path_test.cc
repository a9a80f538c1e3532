// The dotted-path grammar: where names end, how many there are, which are
// empty, and escaping; the same answers for UTF-16 and for UTF-8 text.
#include "dotted_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Widens byte by byte, which keeps the meaning only for ASCII text.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Names keep their escape backslashes; nothing is unescaped.
struct GrammarCase {
  std::string text;
  std::vector<std::string> names;  // as written
  bool hasEmptyName;
};

// A dot ends a name unless an odd run of backslashes precedes it. With two backslashes before the
// dot, they escape each other and the dot splits; with three it does not. A text of n separating
// dots has n+1 names, and the empty text has none.
const GrammarCase kCases[] = {
    {"", {}, false},
    {"a", {"a"}, false},
    {"a.b.c", {"a", "b", "c"}, false},
    {"a..b", {"a", "", "b"}, true},
    {".", {"", ""}, true},
    {".x", {"", "x"}, true},
    {"a.", {"a", ""}, true},
    {"a\\.b.c", {"a\\.b", "c"}, false},
    {"a\\\\.b", {"a\\\\", "b"}, false},
    {"a\\\\\\.b", {"a\\\\\\.b"}, false},
    {"x\\y.z", {"x\\y", "z"}, false},  // a backslash before another character is ordinary
    {"trail\\", {"trail\\"}, false},
    {"\\", {"\\"}, false},
    {"\\.", {"\\."}, false},
    {"a.\\", {"a", "\\"}, false},
    {"127\\.0\\.0\\.1:2809", {"127\\.0\\.0\\.1:2809"}, false},
};

// Checks every query against one expected list. Name i must start one past the EndOfName of name
// i-1, and NameStart beyond the last name must return npos.
template <typename Text>
void ExpectGrammar(const Text& text, const std::vector<Text>& names, bool hasEmptyName) {
  EXPECT_EQ(DottedPath::NameCount(text), names.size());
  EXPECT_EQ(DottedPath::Split(text), names);
  EXPECT_EQ(DottedPath::HasEmptyName(text), hasEmptyName);
  size_t start = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(DottedPath::NameStart(text, i), start) << "name " << i;
    const size_t end = DottedPath::EndOfName(text, start);
    EXPECT_EQ(text.substr(start, end - start), names[i]) << "name " << i;
    // Skips the separating dot; after the last name this points past the end and is not used.
    start = end + 1;
  }
  EXPECT_EQ(DottedPath::NameStart(text, names.size()), DottedPath::npos);
}

TEST(DottedPath, NamesOfUtf16AndUtf8Text) {
  for (const GrammarCase& c : kCases) {
    SCOPED_TRACE(c.text);
    ExpectGrammar(c.text, c.names, c.hasEmptyName);
    std::vector<std::u16string> wideNames;
    for (const std::string& n : c.names) wideNames.push_back(Wide(n));
    ExpectGrammar(Wide(c.text), wideNames, c.hasEmptyName);
  }
}

// Every byte of a multi-byte UTF-8 sequence is 0x80 or above, so a byte-wise scan cannot mistake
// one for an ASCII dot or backslash.
TEST(DottedPath, MultiByteUtf8IsNeverASeparator) {
  // "ä.ö" in UTF-8: no unit of a multi-byte sequence is "." or "\".
  const std::string text = "\xc3\xa4.\xc3\xb6\\.x";
  EXPECT_EQ(DottedPath::Split(text), (std::vector<std::string>{"\xc3\xa4", "\xc3\xb6\\.x"}));
}

// Escaping each name, joining with dots, splitting and unescaping must give back every original
// name. This includes empty names and names made only of dots and backslashes.
TEST(DottedPath, EscapedNamesSplitBackIntoTheSameNames) {
  const std::vector<std::vector<std::string>> lists = {
      {"a"},
      {"with.dot", "back\\slash", "both.\\."},
      {"", "x"},
      {"x", ""},
      {"", "", ""},
      {"\\", ".", "\\."},
      {"a\\b", "\\\\c"},
  };
  for (const auto& names : lists) {
    std::string joined;
    for (size_t i = 0; i < names.size(); ++i)
      joined += (i ? "." : "") + DottedPath::Escape(names[i]);
    SCOPED_TRACE(joined);
    const std::vector<std::string> split = DottedPath::Split(joined);
    ASSERT_EQ(split.size(), names.size());
    for (size_t i = 0; i < split.size(); ++i) {
      EXPECT_EQ(DottedPath::Unescape(split[i]), names[i]);
      EXPECT_EQ(DottedPath::Unescape(Wide(split[i])), Wide(names[i]));
    }
  }
  // Escape puts a backslash before each dot and each backslash. Unescape leaves a backslash before
  // any other character, and a trailing one, as it is.
  EXPECT_EQ(DottedPath::Escape(std::string("a.b\\c")), "a\\.b\\\\c");
  EXPECT_EQ(DottedPath::Unescape(std::string("a\\bc\\")), "a\\bc\\");
}

}  // namespace
