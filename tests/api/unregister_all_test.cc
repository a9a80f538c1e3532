// NS_UnregisterAll sends again every unbind that broke off. omniNames is
// killed (its data survives on disk), an NS_Unregister fails against it,
// and omniNames comes back with the binding still there; the withdrawal
// of everything then removes it:
// - an unbind of a path longer than the registration that the handle
//   knows (the object binding itself, below the registered path);
// - an unbind of a path that has registrations below it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_support.h"

namespace {

using namespace apitest;

TEST(UnregisterAll, UnbindsThatBrokeOffAreSentAgain) {
  ScopedEnv env{{"NSCLIENT_CALL_TIMEOUT_MS", "2000"}};
  env.Unset("QVNNODEAUTHID");
  struct Case {
    const char* label;
    std::vector<std::string> registered;  // dotted paths of objects
    std::string context, name;            // the unregistration that breaks off
    std::string gone;                     // nameclt name that must end unbound
  };
  const std::string pid = Pid();
  const Case cases[] = {
      {"the object binding below a registered path",
       {"Pend.Leaf"},
       "Pend.Leaf." + pid,
       "emptynodeid",
       "Pend/Leaf/" + pid + "/emptynodeid"},
      {"a path with registrations below it",
       {"Grp.Sub.One", "Grp.Sub.Two"},
       "Grp",
       "Sub",
       "Grp/Sub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    nstest::OmniNames server;
    Handle handle(IorKey(server));
    ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
    for (const std::string& path : c.registered) {
      NCKey context = Key(path.substr(0, path.rfind('.')));
      NCKey name = Key(path.substr(path.rfind('.') + 1));
      ASSERT_EQ(NS_Register(handle, &context, &name, LiveObject()), 1) << GetLastError(handle).text;
    }
    CORBA::Object_var present = ResolveRaw(server, c.gone);
    ASSERT_FALSE(CORBA::is_nil(present));

    server.Kill();
    NCKey context = Key(c.context);
    NCKey name = Key(c.name);
    EXPECT_EQ(NS_Unregister(handle, &context, &name), 0);
    server.Start();  // with its data: the binding is still there
    present = ResolveRaw(server, c.gone);
    ASSERT_FALSE(CORBA::is_nil(present));

    ASSERT_EQ(NS_Reconnect(handle, nullptr), 1) << GetLastError(handle).text;
    NS_UnregisterAll(handle);
    CORBA::Object_var left = ResolveRaw(server, c.gone);
    EXPECT_TRUE(CORBA::is_nil(left)) << c.gone << " is still bound";
  }
}

}  // namespace
