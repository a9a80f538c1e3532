// Register and Reregister against a real name server: the object binding
// carries the node authentication id read at every registration.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "manager_support.h"
#include "nstest/orb.h"
#include "nstest/servers.h"

namespace {

using namespace managertest;

// Register and Reregister read QVNNODEAUTHID at every registration and
// bind the object under it as the last name component.
TEST(Register, ReadsTheNodeAuthIdAtEveryRegistration) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CosNaming::NamingContext_var root = server.Root();
  CORBA::Object_var object = root->new_context();
  const std::string pid = std::to_string(getpid());
  struct Case {
    const char* value;  // nullptr: unset
    const char* expected;
    bool reregister;
  } cases[] = {
      {nullptr, "emptynodeid", false}, {"", "emptynodeid", false},
      {"auth-42", "auth-42", false},   {"auth-43", "auth-43", true},
      {nullptr, "emptynodeid", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "Alpha" + std::to_string(n++);
    SCOPED_TRACE(name);
    if (c.value == nullptr) {
      unsetenv("QVNNODEAUTHID");
    } else {
      setenv("QVNNODEAUTHID", c.value, 1);
    }
    const NamePath context(u"Servers", u"");
    const NamePath leaf(SWCharString::fromUtf8(name), u"svc");
    const Status status = c.reregister ? m->CallReregister(context, leaf, object, false)
                                       : m->CallRegister(context, leaf, object);
    ASSERT_TRUE(status.ok()) << status.text().toUtf8();
    CORBA::Object_var bound;
    EXPECT_NO_THROW(bound = root->resolve(
                        nstest::ParseName("Servers/" + name + ".svc/" + pid + "/" + c.expected)));
  }
  unsetenv("QVNNODEAUTHID");
}

}  // namespace
