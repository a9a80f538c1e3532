// CDR encoding of the factory exception and the NcOrObj union, marshalled
// into memory exactly as a request or reply body would carry them.
#include <gtest/gtest.h>
#include <omniORB4/CORBA.h>

#include <string>

#include "implserv.hh"
#include "nsext.hh"
#include "test_orb.h"

namespace {

using ImplServ::TEVSFactory;

// Holds the members of one connection_failure, in the order the IDL declares them.
struct FailureCase {
  CORBA::Short errNum;
  TEV::severity severity;
  const wchar_t* reason;
};

// The cases cover both ends of the short range, an empty reason, and wide characters outside
// Latin-1 in the reason.
const FailureCase kFailureCases[] = {
    {-7, TEV::sev_error, L"name service not started"},
    {-32768, TEV::sev_none, L""},
    {32767, TEV::sev_fatal, L"Plattenspeicher voll: \u00fc\u00df \u4e2d\u6587"},
    {0, TEV::sev_warning, L"w"},
};

// Members travel in the order errNum (short), severity (enum as unsigned
// long), reason (wstring).
TEST(ConnectionFailureCdr, MembersInWireOrder) {
  for (const FailureCase& c : kFailureCases) {
    SCOPED_TRACE(c.errNum);
    TEVSFactory::connection_failure ex(c.errNum, c.severity, c.reason);
    cdrMemoryStream stream;
    // Marshalling the exception into the stream writes only its members. The test reads errNum
    // first, so no repository id precedes them.
    ex >>= stream;

    CORBA::Short errNum = 0;
    errNum <<= stream;
    CORBA::ULong severity = 99;
    // The enum is read back as a raw ulong. This checks that its wire form is the enumerator's
    // value itself.
    severity <<= stream;
    CORBA::WString_var reason = stream.unmarshalWString();
    EXPECT_EQ(errNum, c.errNum);
    EXPECT_EQ(severity, static_cast<CORBA::ULong>(c.severity));
    EXPECT_STREQ(reason.in(), c.reason);
  }
}

TEST(ConnectionFailureCdr, AnyRoundTripKeepsMembers) {
  for (const FailureCase& c : kFailureCases) {
    SCOPED_TRACE(c.errNum);
    CORBA::Any sent;
    sent <<= TEVSFactory::connection_failure(c.errNum, c.severity, c.reason);
    cdrMemoryStream stream;
    // An Any marshals its TypeCode before its value. The receiving Any must therefore rebuild the
    // exception's TypeCode, including the repository id checked below.
    sent >>= stream;
    CORBA::Any received;
    received <<= stream;

    CORBA::TypeCode_var type = received.type();
    EXPECT_STREQ(type->id(), TEVSFactory::connection_failure::_PD_repoId);
    const TEVSFactory::connection_failure* ex = nullptr;
    // Extracting into a const pointer leaves ownership with the Any, so ex is not deleted here.
    ASSERT_TRUE(received >>= ex);
    EXPECT_EQ(ex->errNum, c.errNum);
    EXPECT_EQ(ex->severity, c.severity);
    EXPECT_STREQ(ex->reason.in(), c.reason);
  }
}

// The discriminator selects the branch, and the reference survives the trip.
TEST(NcOrObjCdr, BranchFollowsDiscriminator) {
  // The union needs a real reference, and the scriptedContext object serves both branches.
  // _unchecked_narrow builds the NamingContext reference without asking the peer.
  CORBA::Object_var object = idltest::PeerObject("scriptedContext");
  ASSERT_FALSE(CORBA::is_nil(object));
  CosNaming::NamingContext_var context = CosNaming::NamingContext::_unchecked_narrow(object);

  for (CosNaming::BindingType d : {CosNaming::ncontext, CosNaming::nobject}) {
    SCOPED_TRACE(static_cast<int>(d));
    CosNaming::ExtNamingContext_1_1::NcOrObj sent;
    if (d == CosNaming::ncontext) {
      sent.nc(context.in());
    } else {
      sent.obj(object.in());
    }
    EXPECT_EQ(sent._d(), d);

    cdrMemoryStream stream;
    sent >>= stream;
    CORBA::ULong discriminator = 99;
    discriminator <<= stream;
    EXPECT_EQ(discriminator, static_cast<CORBA::ULong>(d)) << "discriminator first, as ulong";

    // Rewinding reads the same bytes again from the start, this time as a whole union, after the
    // discriminator was read alone.
    stream.rewindInputPtr();
    CosNaming::ExtNamingContext_1_1::NcOrObj received;
    received <<= stream;
    ASSERT_EQ(received._d(), d);
    CORBA::Object_ptr carried =
        d == CosNaming::ncontext ? static_cast<CORBA::Object_ptr>(received.nc()) : received.obj();
    ASSERT_FALSE(CORBA::is_nil(carried));
    // The reference must still be non-nil and denote the same object after the trip.
    EXPECT_TRUE(carried->_is_equivalent(object));
  }
}

}  // namespace
