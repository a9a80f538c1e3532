// Validity checks. NS_CheckValidity answers a question about a caller's
// object and leaves the calling thread's error record as it was, so that
// the error of an earlier failed call can still be read: a nil or dead
// object is the answer false, not a failure. And a connection whose root
// context fails its validity check (the IOR of a server that is gone)
// fails with code 45, the CORBA reason in the error text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api_support.h"

namespace {

using namespace apitest;

TEST(CheckValidity, LeavesTheCallersErrorRecordAsItWas) {
  nstest::NsServer server;
  Handle handle(IorKey(server));
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
  struct Case {
    const char* label;
    std::function<CORBA::Object_ptr()> object;
    bool valid;
  };
  const Case cases[] = {
      {"nil", [] { return CORBA::Object::_nil(); }, false},
      {"nobody listens", [] { return DummyObject("Nobody"); }, false},
      {"unknown to a live server",
       [&] {
         return nstest::TestOrb()->string_to_object(
             ("corbaloc:iiop:1.2@127.0.0.1:" + std::to_string(server.port()) + "/NoSuchObject")
                 .c_str());
       },
       false},
      {"live", [] { return LiveObject(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NCKey missing = Key("NeverRegistered");
    ASSERT_EQ(NS_Unregister(handle, &EmptyKey(), &missing), 0);
    const LastError failed = GetLastError(handle);
    ASSERT_EQ(failed.code, NS_ERR_NOT_FOUND);

    EXPECT_EQ(NS_CheckValidity(handle, c.object()), c.valid);
    const LastError after = GetLastError(handle);
    EXPECT_EQ(after.code, failed.code);
    EXPECT_EQ(after.text, failed.text);
  }
}

TEST(ConnectValidity, ARootThatFailsItsCheckIsNotConnected) {
  nstest::NsServer live;
  nstest::NsServer gone;
  // A reference as a server hands it out, with its type: the library
  // narrows it without asking the server, so the root's check is the first
  // call to it.
  CosNaming::NamingContext_var root = gone.Root();
  CosNaming::NamingContext_var typed = root->new_context();
  CORBA::String_var typedIor = nstest::TestOrb()->object_to_string(typed);
  const std::u16string goneKey = U16(typedIor.in());
  gone.Kill();
  struct Case {
    const char* label;
    std::function<int(NSHandle&)> connect;
  };
  const Case cases[] = {
      {"NS_InitNameService",
       [&](NSHandle& h) { return NS_InitNameService(OrbRef(), &h, goneKey.c_str(), false); }},
      {"NS_Reconnect from another server",
       [&](NSHandle& h) {
         if (NS_InitNameService(OrbRef(), &h, IorKey(live).c_str(), false) != 1) return -1;
         return NS_Reconnect(h, goneKey.c_str());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NSHandle handle = nullptr;
    EXPECT_EQ(c.connect(handle), 0);
    const LastError error = GetLastError(handle);
    EXPECT_EQ(error.code, NS_ERR_NOT_CONNECTED) << error.text;
    // TRANSIENT, or COMM_FAILURE where the test's ORB still held a
    // connection to the killed server.
    EXPECT_TRUE(error.text.find("TRANSIENT") != std::string::npos ||
                error.text.find("COMM_FAILURE") != std::string::npos)
        << "the text does not give the CORBA reason: " << error.text;
    NS_TermNameService(&handle);
  }
}

}  // namespace
