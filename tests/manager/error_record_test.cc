// The manager's error record: the mapping of exceptions to codes and
// texts, NeedsReconnect, CheckValidity of a nil reference, and operations
// of a manager that is not connected.
#include <gtest/gtest.h>
#include <omniORB4/CORBA.h>

#include <functional>
#include <string>
#include <vector>

#include "corbaext.h"
#include "manager_support.h"
#include "messages.h"
#include "trace.h"

namespace {

using namespace managertest;

// The text a code should carry is the resource string at NS_ERROR_MESSAGE_BASE plus the code.
// Every check compares against the message table, so no literal wording is fixed here.
SWCharString Standard(uint32_t code) {
  return SResManager::LoadStringW(NS_ERROR_MESSAGE_BASE + code);
}

using NC = CosNaming::NamingContext;

// One parameter of the ErrorMapping suite: a label that also names the generated test, a thrower,
// and the code the record must hold afterwards.
struct ExceptionCase {
  const char* name;
  std::function<void()> raise;
  uint32_t code;
};

// gtest prints a parameter through PrintTo when a case fails. Without it, gtest would dump the
// struct's raw bytes, std::function included.
void PrintTo(const ExceptionCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture's `manager` with one row of kExceptionCases, so each row runs as a test of its
// own.
class ErrorMapping : public ManagerFixture, public ::testing::WithParamInterface<ExceptionCase> {};

TEST_P(ErrorMapping, RecordsCodeAndStandardText) {
  // The manager is marked connected first, so the checks below can see whether recording the error
  // drops the connection.
  manager->m_connected = true;
  try {
    GetParam().raise();
    FAIL() << "nothing raised";
  } catch (const CORBA::Exception& ex) {
    // Recording sets both the code and its standard text. For a lost connection it also clears
    // m_connected.
    manager->SetCORBAError(ex);
  }
  EXPECT_EQ(manager->GetLastErrorCode(), GetParam().code);
  EXPECT_EQ(manager->GetLastErrorText(), Standard(GetParam().code));
  // A broken connection, a refused one and a timed-out call drop the
  // connection.
  const bool lost =
      GetParam().code == NS_ERR_COMM_FAILURE || std::string(GetParam().name) == "Transient";
  // CommFailure is recognised by its code. Transient shares NS_ERR_SYSTEM_EXCEPTION with
  // NoImplement and Unknown, which keep the connection, so it has to be recognised by its label.
  EXPECT_EQ(manager->m_connected, !lost);
  EXPECT_EQ(manager->NeedsReconnect(), lost);
}

const ExceptionCase kExceptionCases[] = {
    {"ObjectNotExist", [] { throw CORBA::OBJECT_NOT_EXIST(0, CORBA::COMPLETED_NO); },
     NS_ERR_OBJECT_NOT_EXIST},
    {"CommFailure", [] { throw CORBA::COMM_FAILURE(0, CORBA::COMPLETED_MAYBE); },
     NS_ERR_COMM_FAILURE},
    {"Transient", [] { throw CORBA::TRANSIENT(0, CORBA::COMPLETED_NO); }, NS_ERR_SYSTEM_EXCEPTION},
    {"NoImplement", [] { throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO); },
     NS_ERR_SYSTEM_EXCEPTION},
    {"Unknown", [] { throw CORBA::UNKNOWN(0, CORBA::COMPLETED_NO); }, NS_ERR_SYSTEM_EXCEPTION},
    {"InvalidName", [] { throw NC::InvalidName(); }, NS_ERR_INVALID_NAME},
    {"AlreadyBound", [] { throw NC::AlreadyBound(); }, NS_ERR_ALREADY_BOUND},
    {"NotFound",
     [] { throw NC::NotFound(CosNaming::NamingContext::missing_node, CosNaming::Name()); },
     NS_ERR_NOT_FOUND},
    {"CannotProceed", [] { throw NC::CannotProceed(NC::_nil(), CosNaming::Name()); },
     NS_ERR_CANNOT_PROCEED},
    {"NotEmpty", [] { throw NC::NotEmpty(); }, NS_ERR_NOT_EMPTY},
    {"OtherUserException", [] { throw CORBA::ORB::InvalidName(); }, NS_ERR_USER_EXCEPTION},
};

// The generator turns each label into the test's suffix, e.g.
// Codes/ErrorMapping.RecordsCodeAndStandardText/Transient. Labels must therefore be unique and
// valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Codes, ErrorMapping, ::testing::ValuesIn(kExceptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A SOCKS_SERVER with an empty reason gets the standard text. A SOCKS_NEGOTIATION carrying "proxy
// refused" keeps that reason inside its text. Only the substring is checked, so the wording around
// the reason may change.
TEST_F(ManagerFixture, SocksFailuresKeepTheirReasonOrFallBackToTheStandardText) {
  manager->SetCORBAError(CORBA::SOCKS_SERVER("", 0, CORBA::COMPLETED_NO));
  EXPECT_EQ(manager->GetLastErrorCode(), NS_ERR_SOCKS_SERVER);
  EXPECT_EQ(manager->GetLastErrorText(), Standard(NS_ERR_SOCKS_SERVER));

  manager->SetCORBAError(CORBA::SOCKS_NEGOTIATION("proxy refused", 0, CORBA::COMPLETED_NO));
  EXPECT_EQ(manager->GetLastErrorCode(), NS_ERR_SOCKS_NEGOTIATION);
  EXPECT_NE(manager->GetLastErrorText().toUtf8().find("proxy refused"), std::string::npos);
}

// The text is built from the function, " : ", the step and a colon, followed directly by the
// standard text of NS_ERR_EXCEPTION with no space between.
TEST_F(ManagerFixture, GenericErrorNamesFunctionAndStep) {
  manager->SetGenericError("CNSClientManager::Register()", "bind object");
  EXPECT_EQ(manager->GetLastErrorCode(), NS_ERR_EXCEPTION);
  EXPECT_EQ(
      manager->GetLastErrorText(),
      SWCharString(u"CNSClientManager::Register() : bind object:") + Standard(NS_ERR_EXCEPTION));
}

// Clearing does not leave the text blank: it stores NS_OK together with the message-table string
// for code zero.
TEST_F(ManagerFixture, ClearErrorStoresTheStandardTextOfCodeZero) {
  manager->SetError(NS_ERR_NOT_FOUND);
  manager->ClearError();
  EXPECT_EQ(manager->GetLastErrorCode(), NS_OK);
  EXPECT_EQ(manager->GetLastErrorText(), Standard(NS_OK));
}

// A nil reference is reported only through the trace, so the NS_ERR_NOT_FOUND set beforehand
// survives. The sink is removed before the ASSERT below because the lambda captures `lines` by
// reference, and an early return would leave it pointing at a destroyed vector.
TEST_F(ManagerFixture, CheckValidityOfNilLeavesTheRecordAlone) {
  manager->SetError(NS_ERR_NOT_FOUND);
  std::vector<std::string> lines;
  SetTraceSink([&](const TraceRecord& r) { lines.push_back(r.message); });
  EXPECT_FALSE(manager->CheckValidity(CORBA::Object::_nil()));
  SetTraceSink(nullptr);
  EXPECT_EQ(manager->GetLastErrorCode(), NS_ERR_NOT_FOUND);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "CNSClientManager::CheckValidity(): given object is invalid.");
}

// A reconnect is wanted when the manager is not connected or after NS_ERR_NO_FACTORY. An ordinary
// failure such as NS_ERR_NOT_FOUND keeps the connection in use.
TEST_F(ManagerFixture, NeedsReconnectWhenNotConnectedOrAfterALostFactory) {
  manager->m_connected = false;
  EXPECT_TRUE(manager->NeedsReconnect());
  manager->m_connected = true;
  manager->SetError(NS_ERR_NOT_FOUND);
  EXPECT_FALSE(manager->NeedsReconnect());
  manager->SetError(NS_ERR_NO_FACTORY);
  EXPECT_TRUE(manager->NeedsReconnect());
}

TEST_F(ManagerFixture, OperationsWithoutConnectionFailAsNotConnected) {
  const NamePath path(u"a.b", u"k");
  using Operation = std::function<bool()>;
  const Operation operations[] = {
      [&] { return manager->Register(NamePath(), path, CORBA::Object::_nil(), true); },
      [&] { return manager->Unregister(NamePath(), path); },
      [&] { return manager->Rename(NamePath(), path, NamePath(u"c", u"")); },
  };
  for (const Operation& operation : operations) {
    // The record is cleared before each operation, so the NS_ERR_NOT_CONNECTED read afterwards can
    // only come from that operation.
    manager->ClearError();
    EXPECT_FALSE(operation());
    EXPECT_EQ(manager->GetLastErrorCode(), NS_ERR_NOT_CONNECTED);
  }
  // Nothing was recorded in the tree either.
  EXPECT_TRUE(manager->m_namesObjTree->m_children.empty());
}

}  // namespace
