// ORB glue: the SOCKS system exceptions, readable reasons of system
// exceptions, and wide strings as omniORB expects them.
#include "corbaext.h"

#include <gtest/gtest.h>
#include <omniORB4/CORBA.h>

#include <cstdint>
#include <string>

namespace {

// SOCKS_SERVER and SOCKS_NEGOTIATION must act like omniORB's own system exceptions. They are
// caught through the base classes, told apart by _downcast, and carry a reason string besides the
// minor code and completion status.
TEST(SocksExceptions, CaughtAsSystemExceptionAndIdentified) {
  try {
    throw CORBA::SOCKS_SERVER("proxy refused the connection", 3, CORBA::COMPLETED_NO);
  } catch (const CORBA::SystemException& ex) {
    EXPECT_NE(CORBA::SOCKS_SERVER::_downcast(&ex), nullptr);
    // _downcast to a sibling type gives null, so a handler can tell the two SOCKS failures and
    // COMM_FAILURE apart.
    EXPECT_EQ(CORBA::SOCKS_NEGOTIATION::_downcast(&ex), nullptr);
    EXPECT_EQ(CORBA::COMM_FAILURE::_downcast(&ex), nullptr);
    // The C++ type hierarchy agrees with what _downcast reports.
    EXPECT_NE(dynamic_cast<const CORBA::SOCKS_SERVER*>(&ex), nullptr);
    EXPECT_STREQ(ex._name(), "SOCKS_SERVER");
    EXPECT_EQ(ex.minor(), 3u);
    EXPECT_EQ(ex.completed(), CORBA::COMPLETED_NO);
    EXPECT_STREQ(CORBA::SOCKS_SERVER::_downcast(&ex)->reason(), "proxy refused the connection");
  }
  try {
    // _raise throws the exception as its most derived type, so a handler for the CORBA::Exception
    // root still sees a SOCKS_NEGOTIATION.
    CORBA::SOCKS_NEGOTIATION("bad method", 0, CORBA::COMPLETED_MAYBE)._raise();
  } catch (const CORBA::Exception& ex) {
    EXPECT_NE(CORBA::SystemException::_downcast(&ex), nullptr);
    // ASSERT rather than EXPECT, because the next line dereferences this downcast.
    ASSERT_NE(CORBA::SOCKS_NEGOTIATION::_downcast(&ex), nullptr);
    EXPECT_STREQ(CORBA::SOCKS_NEGOTIATION::_downcast(&ex)->reason(), "bad method");
    EXPECT_STREQ(ex._name(), "SOCKS_NEGOTIATION");
  }
  // Duplicates keep their type and reason.
  CORBA::SOCKS_SERVER original("why", 1, CORBA::COMPLETED_YES);
  // _duplicate returns a new heap object that the caller owns and must delete.
  CORBA::Exception* copy = CORBA::Exception::_duplicate(&original);
  ASSERT_NE(CORBA::SOCKS_SERVER::_downcast(copy), nullptr);
  EXPECT_STREQ(CORBA::SOCKS_SERVER::_downcast(copy)->reason(), "why");
  delete copy;
  // Their repository ids are distinct.
  int size = 0;
  // Both calls write their length into the same size variable; only the id strings are compared.
  EXPECT_STRNE(CORBA::SOCKS_SERVER()._NP_repoId(&size),
               CORBA::SOCKS_NEGOTIATION()._NP_repoId(&size));
  // Default construction: no reason.
  EXPECT_STREQ(CORBA::SOCKS_SERVER().reason(), "");
}

// A reason is the exception name, then the minor code in unpadded hex (0 prints as 0x0), then the
// completion status as YES, NO or MAYBE. Only the SOCKS types add ": " and their reason text.
TEST(GenericClientException, Reasons) {
  EXPECT_EQ(
      GenericClientException(CORBA::TRANSIENT(0x535510f2, CORBA::COMPLETED_NO)).get_Reason().str(),
      u"TRANSIENT (minor 0x535510f2, completed NO)");
  EXPECT_EQ(
      GenericClientException(CORBA::COMM_FAILURE(0, CORBA::COMPLETED_MAYBE)).get_Reason().str(),
      u"COMM_FAILURE (minor 0x0, completed MAYBE)");
  EXPECT_EQ(
      GenericClientException(CORBA::OBJECT_NOT_EXIST(1, CORBA::COMPLETED_YES)).get_Reason().str(),
      u"OBJECT_NOT_EXIST (minor 0x1, completed YES)");
  EXPECT_EQ(GenericClientException(CORBA::SOCKS_SERVER("refused", 2, CORBA::COMPLETED_NO))
                .get_Reason()
                .str(),
            u"SOCKS_SERVER (minor 0x2, completed NO): refused");
  // The reason is decoded as UTF-8: the two bytes C3 A9 become the single unit U+00E9.
  EXPECT_EQ(GenericClientException(CORBA::SOCKS_NEGOTIATION("\xc3\xa9", 0, CORBA::COMPLETED_NO))
                .get_Reason()
                .str(),
            u"SOCKS_NEGOTIATION (minor 0x0, completed NO): \u00e9");
  // Without a reason text a SOCKS failure has an empty reason.
  EXPECT_TRUE(GenericClientException(CORBA::SOCKS_SERVER()).get_Reason().isEmpty());
  // An empty reason text gives an empty result, even with a nonzero minor code.
  EXPECT_TRUE(GenericClientException(CORBA::SOCKS_NEGOTIATION("", 5, CORBA::COMPLETED_NO))
                  .get_Reason()
                  .isEmpty());
  // Through the base class.
  const CORBA::SystemException& base = CORBA::SOCKS_SERVER("x", 0, CORBA::COMPLETED_NO);
  // The SOCKS reason is found from the dynamic type, not from the static SystemException
  // reference.
  EXPECT_EQ(GenericClientException(base).get_Reason().str(),
            u"SOCKS_SERVER (minor 0x0, completed NO): x");
}

TEST(CorbaWString, UnitsAsOmniORBExpectsThem) {
  const std::u16string cases[] = {u"", u"abc", u"\u00e9\u65e5", u"\U0001F600x\U00010000",
                                  u"\uFFFF"};
  for (const auto& c : cases) {
    CORBA::WString_var w = ToCorbaWString(c);
    EXPECT_EQ(FromCorbaWString(w.in()).str(), c);
  }
  // One UTF-16 unit per WChar: a character beyond the BMP is its pair.
  CORBA::WString_var smile = ToCorbaWString(u"\U0001F600");
  // U+1F600 is stored as the pair D83D DE00, followed by the terminating zero.
  EXPECT_EQ(static_cast<uint32_t>(smile.in()[0]), 0xD83Du);
  EXPECT_EQ(static_cast<uint32_t>(smile.in()[1]), 0xDE00u);
  EXPECT_EQ(smile.in()[2], 0);
  // Unpaired surrogates pass unchanged both ways.
  const std::u16string lone = std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00);
  CORBA::WString_var w = ToCorbaWString(lone);
  EXPECT_EQ(FromCorbaWString(w.in()).str(), lone);
  // UTF-32 text from a caller: code points above the BMP become pairs.
  const CORBA::WChar utf32[] = {static_cast<CORBA::WChar>(0x1F600), L'x', 0};
  // A WChar above 0xFFFF is taken as a UTF-32 code point and split into a surrogate pair.
  EXPECT_EQ(FromCorbaWString(utf32).str(), u"\U0001F600x");
  const CORBA::WChar bad[] = {static_cast<CORBA::WChar>(0x110000), 0};
  // 0x110000 lies past the last Unicode code point, so it becomes U+FFFD.
  EXPECT_EQ(FromCorbaWString(bad).str(), u"\uFFFD");
  EXPECT_TRUE(FromCorbaWString(nullptr).isEmpty());
}

}  // namespace
