// The mapping of CORBA exceptions to the library's codes and the words
// that tell one system exception from another.
#include "corba_errors.h"

#include <gtest/gtest.h>
#include <omniORB4/CORBA.h>

#include <functional>
#include <string>

#include "corbaext.h"
#include "nsclient.h"

namespace {

using NC = CosNaming::NamingContext;

// One row of the mapping table: a label used in failure messages, a lambda that throws the
// exception, and the code CorbaErrorCode must return for it.
struct ExceptionCase {
  const char* name;
  std::function<void()> raise;
  uint32_t code;
};

// TRANSIENT, TIMEOUT and NO_IMPLEMENT have no code of their own and share NS_ERR_SYSTEM_EXCEPTION.
// A user exception outside the naming context's set, here the ORB's InvalidName, falls to
// NS_ERR_USER_EXCEPTION.
TEST(CorbaErrors, EachExceptionHasItsCode) {
  const ExceptionCase cases[] = {
      {"ObjectNotExist", [] { throw CORBA::OBJECT_NOT_EXIST(0, CORBA::COMPLETED_NO); },
       NS_ERR_OBJECT_NOT_EXIST},
      {"CommFailure", [] { throw CORBA::COMM_FAILURE(0, CORBA::COMPLETED_MAYBE); },
       NS_ERR_COMM_FAILURE},
      {"Transient", [] { throw CORBA::TRANSIENT(0, CORBA::COMPLETED_NO); },
       NS_ERR_SYSTEM_EXCEPTION},
      {"Timeout", [] { throw CORBA::TIMEOUT(0, CORBA::COMPLETED_NO); }, NS_ERR_SYSTEM_EXCEPTION},
      {"NoImplement", [] { throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO); },
       NS_ERR_SYSTEM_EXCEPTION},
      {"SocksServer", [] { throw CORBA::SOCKS_SERVER("", 0, CORBA::COMPLETED_NO); },
       NS_ERR_SOCKS_SERVER},
      {"SocksNegotiation", [] { throw CORBA::SOCKS_NEGOTIATION("", 0, CORBA::COMPLETED_NO); },
       NS_ERR_SOCKS_NEGOTIATION},
      {"InvalidName", [] { throw NC::InvalidName(); }, NS_ERR_INVALID_NAME},
      {"AlreadyBound", [] { throw NC::AlreadyBound(); }, NS_ERR_ALREADY_BOUND},
      {"NotFound", [] { throw NC::NotFound(NC::missing_node, CosNaming::Name()); },
       NS_ERR_NOT_FOUND},
      {"CannotProceed", [] { throw NC::CannotProceed(NC::_nil(), CosNaming::Name()); },
       NS_ERR_CANNOT_PROCEED},
      {"NotEmpty", [] { throw NC::NotEmpty(); }, NS_ERR_NOT_EMPTY},
      {"OtherUserException", [] { throw CORBA::ORB::InvalidName(); }, NS_ERR_USER_EXCEPTION},
  };
  // Each exception is caught through its CORBA::Exception base, so CorbaErrorCode has to tell the
  // kinds apart from a base reference and cannot rely on the static type.
  for (const ExceptionCase& c : cases) {
    try {
      c.raise();
      // Reached only if a lambda returns without throwing, which no row of the table is meant to
      // do.
      FAIL() << c.name << ": nothing raised";
    } catch (const CORBA::Exception& ex) {
      EXPECT_EQ(CorbaErrorCode(ex), c.code) << c.name;
    }
  }
}

// A timed-out call can reach the caller as TIMEOUT or as TRANSIENT with the call-timed-out minor
// code. A TRANSIENT for a failed connect is not a timeout, so for TRANSIENT only the minor code
// separates the two cases.
TEST(CorbaErrors, TimeoutsAreRecognisedWhicheverExceptionCarriesThem) {
  EXPECT_TRUE(
      IsCallTimeout(CORBA::TIMEOUT(omni::TIMEOUT_CallTimedOutOnClient, CORBA::COMPLETED_MAYBE)));
  EXPECT_TRUE(
      IsCallTimeout(CORBA::TRANSIENT(omni::TRANSIENT_CallTimedout, CORBA::COMPLETED_MAYBE)));
  EXPECT_FALSE(IsCallTimeout(CORBA::TRANSIENT(omni::TRANSIENT_ConnectFailed, CORBA::COMPLETED_NO)));
  EXPECT_FALSE(IsCallTimeout(CORBA::COMM_FAILURE(0, CORBA::COMPLETED_NO)));
}

// The text is the exception's name followed by the symbolic minor name in parentheses when one is
// known, else the minor code in hex. NO_PERMISSION also gets a sentence that explains the refusal.
TEST(CorbaErrors, DescriptionNamesTheExceptionAndItsMinorCode) {
  EXPECT_EQ(
      DescribeSystemException(CORBA::TRANSIENT(omni::TRANSIENT_ConnectFailed, CORBA::COMPLETED_NO)),
      "TRANSIENT (TRANSIENT_ConnectFailed)");
  EXPECT_EQ(DescribeSystemException(CORBA::BAD_PARAM(0x1234, CORBA::COMPLETED_NO)),
            "BAD_PARAM (minor 0x1234)");
  EXPECT_EQ(DescribeSystemException(CORBA::NO_PERMISSION(0, CORBA::COMPLETED_NO)),
            "NO_PERMISSION (minor 0x0): the server refused the operation for this identity");
  EXPECT_EQ(CorbaErrorCode(CORBA::NO_PERMISSION(0, CORBA::COMPLETED_NO)), 31u);
}

}  // namespace
