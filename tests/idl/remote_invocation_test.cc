// Calls through real IIOP references to the loopback peer: how replies
// with user exceptions reach the caller, what narrowing answers, and that
// oneway listener calls do not wait for the receiver.
#include <gtest/gtest.h>
#include <omniORB4/CORBA.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "implserv.hh"
#include "loopback_peer.h"
#include "nsext.hh"
#include "peer_servants.h"
#include "test_orb.h"

namespace {

using idltest::PeerObject;
using ImplServ::TEVSFactory;
using ImplServ::TEVSFactory_ptr;
using ImplServ::TEVSFactory_var;

// _narrow may ask the peer whether the object has the interface. It answers nil when the object
// does not, and the caller owns the returned reference.
TEVSFactory_ptr Factory(const char* name) {
  CORBA::Object_var object = PeerObject(name);
  return TEVSFactory::_narrow(object);
}

// Generous guard against a broken peer; never reached when things work.
constexpr int kDeadlineMs = 30000;

TEST(RemoteConnectionFailure, ReplyKeepsMembersInOrder) {
  struct Case {
    const char* object;
    CORBA::Short errNum;
    TEV::severity severity;
    const wchar_t* reason;
  };
  // The factoryEx case calls a base-interface operation on a servant of the derived interface,
  // through a TEVSFactory reference.
  const Case cases[] = {
      {"factory", -7, TEV::sev_error, L"name service not started"},
      {"factory", 32767, TEV::sev_fatal, L"\u00fcber \u4e2d\u6587"},
      {"factory", -32768, TEV::sev_none, L""},
      {"factoryEx", 3, TEV::sev_info, L"derived interface, base operation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.object) + " " + std::to_string(c.errNum));
    TEVSFactory_var factory = Factory(c.object);
    ASSERT_FALSE(CORBA::is_nil(factory));
    // The errNum and severity travel inside serviceType, and c.reason travels as args. The servant
    // sends all three back as the exception's members.
    const std::wstring request = idltest::EncodeFailureRequest(c.errNum, c.severity);
    try {
      // A normal return counts as a failure. The members must match exactly, including the
      // extremes of short and the characters outside Latin-1.
      CORBA::Object_var service = factory->newService(request.c_str(), c.reason);
      ADD_FAILURE() << "newService returned instead of raising connection_failure";
    } catch (const TEVSFactory::connection_failure& ex) {
      EXPECT_EQ(ex.errNum, c.errNum);
      EXPECT_EQ(ex.severity, c.severity);
      EXPECT_STREQ(ex.reason.in(), c.reason);
    }
  }
}

// A user-exception reply whose identifier is the declared one is raised as
// that exception, also when the server is a dynamic one.
TEST(RemoteConnectionFailure, DynamicServerReplyIsMatched) {
  // This object is served by DSI and replies with the Any built in the peer: 42, sev_warning and
  // "scripted".
  TEVSFactory_var factory = Factory("scriptedFactory");
  ASSERT_FALSE(CORBA::is_nil(factory));
  try {
    CORBA::Object_var service = factory->newService(L"TEV_NameService", L"");
    ADD_FAILURE() << "newService returned";
  } catch (const TEVSFactory::connection_failure& ex) {
    EXPECT_EQ(ex.errNum, 42);
    EXPECT_EQ(ex.severity, TEV::sev_warning);
    EXPECT_STREQ(ex.reason.in(), L"scripted");
  }
}

// A user exception that the operation does not declare reaches the caller
// as CORBA::UNKNOWN, whether the server replies with it as a user exception
// or the servant throws it.
TEST(UndeclaredUserException, SurfacesAsUnknown) {
  struct Case {
    const char* what;
    const char* object;
    std::function<void(CORBA::Object_ptr)> call;
  };
  // The call uses a one-component name. The scripted context gives the same reply whatever name
  // arrives.
  const auto resolve = [](CORBA::Object_ptr object) {
    CosNaming::NamingContext_var context = CosNaming::NamingContext::_narrow(object);
    ASSERT_FALSE(CORBA::is_nil(context));
    CosNaming::Name name;
    name.length(1);
    name[0].id = CORBA::string_dup("Servers");
    name[0].kind = CORBA::string_dup("");
    CORBA::Object_var found = context->resolve(name);
  };
  const auto killServer = [](CORBA::Object_ptr object) {
    TEVSFactory_var factory = TEVSFactory::_narrow(object);
    ASSERT_FALSE(CORBA::is_nil(factory));
    factory->killServer(0);
  };
  const auto newService = [](CORBA::Object_ptr object) {
    TEVSFactory_var factory = TEVSFactory::_narrow(object);
    ASSERT_FALSE(CORBA::is_nil(factory));
    CORBA::Object_var service = factory->newService(L"TEV_NameService", L"");
  };
  // The first three cases are DSI user-exception replies that the operation does not declare. The
  // last is a static servant throwing connection_failure from killServer, which declares no
  // exceptions.
  const Case cases[] = {
      {"AlreadyBound reply to resolve", "scriptedContext", resolve},
      {"connection_failure reply to killServer", "scriptedFactory", killServer},
      {"AlreadyBound reply to newService", "scriptedFactoryUnmatched", newService},
      {"servant throws connection_failure from killServer", "factory", killServer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CORBA::Object_var object = PeerObject(c.object);
    ASSERT_FALSE(CORBA::is_nil(object));
    // unknown stays false if the call returns or raises another exception. An ASSERT inside a
    // lambda only leaves that lambda, so a nil narrow also fails the expectation below.
    bool unknown = false;
    try {
      c.call(object);
    } catch (const CORBA::UNKNOWN&) {
      unknown = true;
    } catch (const CORBA::Exception& ex) {
      ADD_FAILURE() << "raised " << ex._name();
    }
    EXPECT_TRUE(unknown);
  }
}

template <class T>
bool Narrows(CORBA::Object_ptr object) {
  // The _var_type releases the narrowed reference when Narrows returns.
  typename T::_var_type narrowed = T::_narrow(object);
  return !CORBA::is_nil(narrowed);
}

// Narrowing answers nil, not an exception, for an object of another
// interface or of another factory version.
TEST(Narrowing, FollowsTheTargetsInterfaceAndVersion) {
  struct Case {
    const char* object;  // nullptr: a nil reference
    const char* target;
    bool (*narrows)(CORBA::Object_ptr);
    bool expected;
  };
  // The expected results encode three facts. A TEVSFactory servant does not narrow to the derived
  // TEVSFactoryEx. oldFactory's 3.0 id does not match the 3.1 proxy. Nil references narrow to nil.
  const Case cases[] = {
      {"factory", "TEVSFactory", Narrows<TEVSFactory>, true},
      {"factory", "TEVSFactoryEx", Narrows<ImplServ::TEVSFactoryEx>, false},
      {"factory", "NamingContext", Narrows<CosNaming::NamingContext>, false},
      {"factoryEx", "TEVSFactory", Narrows<TEVSFactory>, true},
      {"factoryEx", "TEVSFactoryEx", Narrows<ImplServ::TEVSFactoryEx>, true},
      {"oldFactory", "TEVSFactory", Narrows<TEVSFactory>, false},
      {"scriptedContext", "NamingContext", Narrows<CosNaming::NamingContext>, true},
      {"scriptedContext", "ExtNamingContext_1_1", Narrows<CosNaming::ExtNamingContext_1_1>, false},
      {"listener", "NamingContext", Narrows<CosNaming::NamingContext>, false},
      {nullptr, "NamingContext", Narrows<CosNaming::NamingContext>, false},
      {nullptr, "TEVSFactory", Narrows<TEVSFactory>, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.object ? c.object : "nil") + " to " + c.target);
    // A nullptr entry passes a nil reference, so only named objects are asserted non-nil.
    CORBA::Object_var object = c.object ? PeerObject(c.object) : CORBA::Object::_nil();
    if (c.object) {
      ASSERT_FALSE(CORBA::is_nil(object));
    }
    EXPECT_EQ(c.narrows(object), c.expected);
  }
}

// The listener in the peer blocks until released; each oneway call must
// return while it is still blocked.
TEST(BindingListenerOneway, ReturnsWithoutWaitingForTheReceiver) {
  using Listener = CosNaming::_objref_BindingListener;
  using Operation =
      void (Listener::*)(CosNaming::NamingContext_ptr, const CosNaming::NameComponent&);
  // Pointers to the proxy's member functions let one loop send each of the six operations.
  const std::pair<const char*, Operation> operations[] = {
      {"context_added", &Listener::context_added},
      {"context_removed", &Listener::context_removed},
      {"context_changed", &Listener::context_changed},
      {"object_added", &Listener::object_added},
      {"object_removed", &Listener::object_removed},
      {"object_changed", &Listener::object_changed},
  };
  CORBA::Object_var object = PeerObject("listener");
  CosNaming::BindingListener_var listener = CosNaming::BindingListener::_narrow(object);
  ASSERT_FALSE(CORBA::is_nil(listener));
  CosNaming::NameComponent component;
  component.id = CORBA::string_dup("Alpha");
  component.kind = CORBA::string_dup("svc");

  for (const auto& op : operations) {
    SCOPED_TRACE(op.first);
    // The call runs on its own thread. A call that waited for the blocked receiver would stall
    // only that thread, and the deadline below detects it.
    auto call = std::async(std::launch::async, [&] {
      (listener.in()->*op.second)(CosNaming::NamingContext::_nil(), component);
    });
    // The return is awaited first, while the listener is still blocked. Only afterwards are
    // delivery checked and the listener released, so a call that did wait can still finish before
    // get.
    const bool returned =
        call.wait_for(std::chrono::milliseconds(kDeadlineMs)) == std::future_status::ready;
    const bool delivered = idltest::Peer().WaitListenerEntered(kDeadlineMs);
    idltest::Peer().ReleaseListener();
    // get rethrows any exception the call raised.
    call.get();
    EXPECT_TRUE(returned) << "the call waited for the receiver";
    EXPECT_TRUE(delivered) << "the request never reached the receiver";
  }
}

}  // namespace
