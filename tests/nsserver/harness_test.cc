// The test harness itself: it notices a dead or frozen server, restarts a
// server on the same port, and keeps or drops omniNames' data on request.
#include "nstest/harness.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using nstest::ParseName;

bool IsBound(CosNaming::NamingContext_ptr root, const char* name) {
  try {
    CORBA::Object_var obj = root->resolve(ParseName(name));
    return true;
  } catch (const CosNaming::NamingContext::NotFound&) {
    return false;
  }
}

TEST(Harness, KilledNsServerIsDetectedAndRestartsEmptyOnTheSamePort) {
  nstest::NsServer server;
  const int port = server.port();
  CosNaming::NamingContext_var root = server.Root();
  CosNaming::NamingContext_var made = root->bind_new_context(ParseName("before"));
  ASSERT_TRUE(IsBound(root, "before"));

  server.Kill();
  EXPECT_FALSE(server.Running());
  EXPECT_FALSE(server.Answers());

  server.Start();
  EXPECT_EQ(port, server.port());
  EXPECT_TRUE(server.Answers());
  // The same corbaloc reference reaches the new process, which kept nothing.
  EXPECT_FALSE(IsBound(root, "before"));
  // A context reference of the old process names nothing any more, even
  // once the new process has as many contexts as the old one had.
  for (int i = 0; i < 10; ++i) {
    CosNaming::NamingContext_var filler =
        root->bind_new_context(ParseName("f" + std::to_string(i)));
  }
  EXPECT_THROW(made->bind_new_context(ParseName("x")), CORBA::OBJECT_NOT_EXIST);
}

TEST(Harness, FrozenServerDoesNotAnswerUntilThawed) {
  nstest::NsServer server;
  server.Freeze();
  EXPECT_TRUE(server.Running());
  EXPECT_FALSE(server.Answers(300ms));
  server.Thaw();
  EXPECT_TRUE(server.Answers());
}

TEST(Harness, StopEndsAFrozenServer) {
  nstest::NsServer server;
  server.Freeze();
  EXPECT_EQ(0, server.Stop());
  EXPECT_FALSE(server.Running());
}

TEST(Harness, OmniNamesRestartKeepsItsDataOnlyWhenAsked) {
  nstest::OmniNames names;
  CosNaming::NamingContext_var root = names.Root();
  CosNaming::NamingContext_var made = root->bind_new_context(ParseName("kept"));

  names.Restart(true);
  EXPECT_TRUE(IsBound(root, "kept"));

  names.Restart(false);
  EXPECT_FALSE(IsBound(root, "kept"));
}

TEST(Harness, KilledOmniNamesComesBackWithItsData) {
  nstest::OmniNames names;
  CosNaming::NamingContext_var root = names.Root();
  CosNaming::NamingContext_var made = root->bind_new_context(ParseName("kept"));
  names.Kill();
  EXPECT_FALSE(names.Answers());
  names.Start();
  EXPECT_TRUE(IsBound(root, "kept"));
}

TEST(Harness, ServersGetDistinctPorts) {
  nstest::NsServer a;
  nstest::OmniNames b;
  EXPECT_NE(a.port(), b.port());
  EXPECT_TRUE(a.Answers());
  EXPECT_TRUE(b.Answers());
}

}  // namespace
