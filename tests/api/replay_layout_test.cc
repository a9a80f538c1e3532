// A replay after the name server restarted empty puts back every
// registration as it was made: a context registered with NS_Register of a
// nil object is a context again, a naming context given to NS_Reregister
// is bound as that context again, and an object is bound in the object
// layout. The content is compared as omniORB's nameclt lists it, before
// the restart and once the replay ran (NS_ReregisterAll, or the
// background thread).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "api_support.h"

namespace {

using namespace apitest;
using std::chrono::milliseconds;

constexpr int kIntervalMs = 300;
constexpr int kTimeoutMs = 2000;

using Listing = std::map<std::string, std::vector<std::string>>;

// nameclt's listing of the registrations' context and of each binding in
// it.
Listing ListRegistrations(const nstest::NameServer& server, const std::string& top) {
  Listing listing;
  listing[top] = NameCltLines(server, top);
  for (const char* name : {"ByNil", "ByRef", "Obj"})
    listing[top + "/" + name] = NameCltLines(server, top + "/" + name);
  return listing;
}

std::string Show(const Listing& listing) {
  std::string text;
  for (const auto& entry : listing) {
    text += entry.first + ":";
    for (const std::string& line : entry.second) text += " " + line;
    text += "\n";
  }
  return text;
}

TEST(ReplayLayout, ContextsComeBackAsContexts) {
  ScopedEnv env{{"NSCLIENT_CHECK_INTERVAL_MS", std::to_string(kIntervalMs)},
                {"NSCLIENT_CALL_TIMEOUT_MS", std::to_string(kTimeoutMs)}};
  env.Unset("QVNNODEAUTHID");
  nstest::NsServer server;
  // The naming context handed to NS_Reregister lives in another server,
  // which stays up; a marker inside it shows that it is the same context.
  nstest::NsServer other;
  BindNewContextRaw(other, "Shared");
  CosNaming::NamingContext_var otherRoot = other.Root();
  CORBA::Object_var marker = LiveObject();
  otherRoot->bind(nstest::ParseName("Shared/Marker.k"), marker);
  CORBA::Object_var shared = ResolveRaw(other, "Shared");

  struct Case {
    const char* label;
    bool backgroundThread;
  };
  const Case cases[] = {{"NS_ReregisterAll", false}, {"background thread", true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string top = "Kept" + std::to_string(n++);
    Handle handle(IorKey(server), c.backgroundThread);
    ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
    NCKey context = Key(top);
    NCKey byNil = Key("ByNil");
    NCKey byRef = Key("ByRef");
    NCKey object = Key("Obj");
    ASSERT_EQ(NS_Register(handle, &context, &byNil, CORBA::Object::_nil()), 1);
    ASSERT_EQ(NS_Reregister(handle, &context, &byRef, CORBA::Object::_duplicate(shared)), 1);
    ASSERT_EQ(NS_Register(handle, &context, &object, LiveObject()), 1);
    const Listing before = ListRegistrations(server, top);
    ASSERT_EQ(before.at(top), (std::vector<std::string>{"ByNil/", "ByRef/", "Obj/"}));
    ASSERT_EQ(before.at(top + "/ByRef"), std::vector<std::string>{"Marker.k"});

    server.Restart();
    if (c.backgroundThread) {
      nstest::WaitFor([&] { return ListRegistrations(server, top) == before; },
                milliseconds(3 * kIntervalMs + 3 * kTimeoutMs + 3000));
    } else {
      EXPECT_TRUE(NS_ReregisterAll(handle)) << GetLastError(handle).text;
    }
    const Listing after = ListRegistrations(server, top);
    EXPECT_EQ(after, before) << "before the restart:\n"
                             << Show(before) << "after the replay:\n"
                             << Show(after);
  }
}

}  // namespace
