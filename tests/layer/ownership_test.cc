// Reference ownership across the layer: a reference the caller passes in
// stays the caller's whatever the outcome, and a found reference belongs to
// its Match. Faults show as wrong counts on a counting local object, and
// under AddressSanitizer as a use after free of a real reference that the
// library released once too often.
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "layer_support.h"

namespace {

using layertest::Call;
using layertest::CountedObject;
using nsclient::Path;

struct Ownership : layertest::OnNsServer {
  const Path context{"Layer.Ownership"};
};

// Each call on a counting object, through both overloads. The library keeps
// a reference of its own to a registration it recorded (also one that
// failed), until the session ends: counted after close().
TEST_F(Ownership, CountedReferencesAfterEachCall) {
  const struct {
    const char* name;
    std::function<void(nsclient::Session&, CORBA::Object_ptr, std::error_code*)> call;
    bool fails;
  } cases[] = {
      // A local object cannot be sent: the name server never gets it.
      {"register_object, refused by the ORB",
       [this](nsclient::Session& s, CORBA::Object_ptr object, std::error_code* ec) {
         Call(ec, [&](auto&... e) { s.register_object(context, "Local", object, e...); });
       },
       true},
      {"register_object of a path with an empty name",
       [this](nsclient::Session& s, CORBA::Object_ptr object, std::error_code* ec) {
         Call(ec, [&](auto&... e) { s.register_object(context, ".x", object, e...); });
       },
       true},
      {"reregister, refused by the ORB",
       [this](nsclient::Session& s, CORBA::Object_ptr object, std::error_code* ec) {
         Call(ec, [&](auto&... e) { s.reregister(context, "Local", object, e...); });
       },
       true},
      {"check of a live object",
       [](nsclient::Session& s, CORBA::Object_ptr object, std::error_code* ec) {
         Call(ec, [&](auto&... e) { EXPECT_TRUE(s.check(object, e...)); });
       },
       false},
      {"register_object on a closed session",
       [this](nsclient::Session& s, CORBA::Object_ptr object, std::error_code* ec) {
         s.close();
         Call(ec, [&](auto&... e) { s.register_object(context, "Local", object, e...); });
       },
       true},
  };
  for (const auto& c : cases) {
    for (const bool withCode : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (withCode ? ", error_code" : ", exception"));
      CountedObject* counted = new CountedObject(true);
      CORBA::Object_var object = counted;  // the test's one reference
      {
        nsclient::Session s(nstest::TestOrb(), layertest::ServerKey(server), false);
        std::error_code ec;
        bool thrown = false;
        try {
          c.call(s, object, withCode ? &ec : nullptr);
        } catch (const nsclient::error&) {
          thrown = true;
        }
        EXPECT_EQ(withCode ? static_cast<bool>(ec) : thrown, c.fails);
        s.close();
      }
      EXPECT_EQ(counted->references(), 1);
    }
  }
}

// A dead object: check answers false and leaves the count alone.
TEST_F(Ownership, CheckOfADeadObject) {
  CountedObject* counted = new CountedObject(false);
  CORBA::Object_var object = counted;
  std::error_code ec;
  EXPECT_FALSE(session.check(object, ec));
  EXPECT_FALSE(ec);
  EXPECT_FALSE(session.check(object));
  EXPECT_EQ(counted->references(), 1);
}

// Real references: registered, registered again over the binding, refused
// as a duplicate, found. Once the session has ended and the library has let
// go of everything, the caller's and the Matches' references still work.
TEST_F(Ownership, RealReferencesOutliveTheSession) {
  CORBA::Object_var first = nstest::IdleObject(), second = nstest::IdleObject();
  session.register_object(context, "Real", first);
  session.reregister(context, "Real", second);
  std::error_code ec;
  session.register_object(context, "Real", first, ec);
  ASSERT_EQ(ec, NS_ERR_ALREADY_BOUND);
  std::vector<nsclient::Match> found = session.find(context, {"%", "%"});
  ASSERT_EQ(found.size(), 1u);
  const std::vector<nsclient::Match> copies = found;
  session.unregister(context, "Real");
  session.close();

  EXPECT_FALSE(first->_non_existent());
  EXPECT_FALSE(second->_non_existent());
  found.clear();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(copies[0].object->_is_equivalent(second));
}

}  // namespace
