// Decimal numbers in text: ParseDecimal for narrow and UTF-16 text and
// the SWCharString conversions built on it.
#include "decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "swstring.h"

namespace {

// A value that no case parses to, so a failed parse can be seen to leave its target untouched.
constexpr long long kUntouched = -999;

// One parse: the input text, whether it must succeed, and the expected value, which is ignored
// when ok is false.
struct DecimalCase {
  const char* text;
  bool ok;
  long long value;  // when ok
};

// The same table for signed narrow text and for UTF-16 text.
const DecimalCase kSignedCases[] = {
    {"0", true, 0},
    {"123", true, 123},
    {"-7", true, -7},
    {"007", true, 7},
    {"9223372036854775807", true, INT64_MAX},
    {"-9223372036854775808", true, INT64_MIN},
    {"9223372036854775808", false, 0},  // one too many
    {"", false, 0},
    {"-", false, 0},
    {"+7", false, 0},
    {" 1", false, 0},
    {"1 ", false, 0},
    {"12a", false, 0},
    {"0x10", false, 0},
    {"1.5", false, 0},
    {"--1", false, 0},
};

TEST(ParseDecimal, NarrowAndWideTextAgree) {
  for (const DecimalCase& c : kSignedCases) {
    SCOPED_TRACE(c.text);
    long long narrow = kUntouched;
    EXPECT_EQ(ParseDecimal(std::string(c.text), narrow), c.ok);
    // On failure the output must keep its prior value, not a partial result.
    EXPECT_EQ(narrow, c.ok ? c.value : kUntouched);
    const std::string text(c.text);
    long long wide = kUntouched;
    // Each byte is widened to one char16_t, so the UTF-16 text holds the same ASCII characters.
    EXPECT_EQ(ParseDecimal(std::u16string(text.begin(), text.end()), wide), c.ok);
    EXPECT_EQ(wide, c.ok ? c.value : kUntouched);
  }
}

// The output type sets the range. 65535 fits unsigned short and 65536 overflows it. A minus sign
// is refused for unsigned targets, and the failed calls leave port at 65535.
TEST(ParseDecimal, TheTargetTypeBoundsTheValue) {
  unsigned short port = 1;
  EXPECT_TRUE(ParseDecimal("65535", port));
  EXPECT_EQ(port, 65535);
  EXPECT_FALSE(ParseDecimal("65536", port));
  EXPECT_FALSE(ParseDecimal("-1", port));  // no sign for unsigned types
  EXPECT_EQ(port, 65535);
  uint64_t id = 0;
  EXPECT_TRUE(ParseDecimal("18446744073709551615", id));
  EXPECT_EQ(id, UINT64_MAX);
  EXPECT_FALSE(ParseDecimal("18446744073709551616", id));
}

TEST(ParseDecimal, WideTextOutsideAsciiFails) {
  int value = 5;
  // U+0661 is an Arabic-Indic digit one; U+0131 narrows to "1" when cut.
  EXPECT_FALSE(ParseDecimal(std::u16string(u"\u0661"), value));
  EXPECT_FALSE(ParseDecimal(std::u16string(u"\u0131"), value));
  // Length 3 keeps the embedded NUL, so the text is '1', NUL, '2'. The parse must fail rather than
  // stop at the NUL and accept 1.
  EXPECT_FALSE(ParseDecimal(std::u16string(u"1\u00002", 3), value));
  EXPECT_EQ(value, 5);
}

// Unlike ParseDecimal, FromString accepts one leading plus sign. A sign alone, two signs, spaces
// and values beyond long long still fail.
TEST(SWCharStringConv, FromStringTakesAPlusAndWritesIntegers) {
  EXPECT_EQ(StringConvFromInteger(0).str(), u"0");
  EXPECT_EQ(StringConvFromInteger(-42).str(), u"-42");
  struct Case {
    std::u16string text;
    bool ok;
    long long value;
  };
  const Case cases[] = {{u"0", true, 0},
                        {u"123", true, 123},
                        {u"-7", true, -7},
                        {u"+7", true, 7},
                        {u"", false, 0},
                        {u"-", false, 0},
                        {u"+", false, 0},
                        {u"+-7", false, 0},
                        {u"12a", false, 0},
                        {u" 1", false, 0},
                        {u"99999999999999999999", false, 0}};
  for (const auto& c : cases) {
    long long v = kUntouched;
    // The text is streamed as UTF-8 so that a failure names its case.
    EXPECT_EQ(SWCharStringConv::FromString(c.text, v), c.ok) << SWCharString(c.text).toUtf8();
    EXPECT_EQ(v, c.ok ? c.value : kUntouched);
  }
}

}  // namespace
