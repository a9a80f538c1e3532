// Registration through the interface against real name servers: the
// binding layout, register/reregister/unregister/rename, and concurrent
// registrations through one handle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "api_support.h"
#include "nstest/child_process.h"

namespace {

using namespace apitest;

// "nameclt list <name>" against a server, one entry a line.
std::string NameCltList(const nstest::NameServer& server, const std::string& name) {
  std::vector<std::string> argv = {nstest::FindProgram("nameclt"), "-ORBInitRef",
                                   "NameService=" + server.RootCorbaloc(), "list"};
  if (!name.empty()) argv.push_back(name);  // no name lists the root
  const nstest::ProgramResult result = nstest::RunProgram(argv);
  EXPECT_EQ(result.exitCode, 0) << "nameclt list " << name;
  return result.output;
}

// An omniNames server and a connected handle.
struct OnOmniNames : ::testing::Test {
  nstest::OmniNames server;
  Handle handle{IorKey(server)};
  void SetUp() override { ASSERT_EQ(handle.initResult(), 1); }
};

// Contexts that exist already are used as they are.
TEST_F(OnOmniNames, ObjectBindingLayoutAsNameCltShowsIt) {
  BindNewContextRaw(server, "Servers");
  BindNewContextRaw(server, "Servers/Alpha.svc");
  BindNewContextRaw(server, "Servers/Alpha.svc/" + Pid());
  NCKey context = Key("Servers");
  NCKey name = Key("Alpha", "svc");
  unsetenv("QVNNODEAUTHID");
  ASSERT_EQ(NS_Register(handle, &context, &name, LiveObject()), 1) << GetLastError(handle).text;
  EXPECT_EQ(NameCltList(server, "Servers"), "Alpha.svc/\n");
  EXPECT_EQ(NameCltList(server, "Servers/Alpha.svc"), Pid() + "/\n");
  EXPECT_EQ(NameCltList(server, "Servers/Alpha.svc/" + Pid()), "emptynodeid\n");

  // With a node authentication id the last component is that id; a
  // handle reads it when it is initialised.
  setenv("QVNNODEAUTHID", "node-7", 1);
  Handle withNodeId{IorKey(server)};
  ASSERT_EQ(withNodeId.initResult(), 1);
  unsetenv("QVNNODEAUTHID");
  NCKey other = Key("Beta", "svc");
  BindNewContextRaw(server, "Servers/Beta.svc");
  BindNewContextRaw(server, "Servers/Beta.svc/" + Pid());
  EXPECT_EQ(NS_Register(withNodeId, &context, &other, LiveObject()), 1)
      << GetLastError(withNodeId).text;
  EXPECT_EQ(NameCltList(server, "Servers/Beta.svc/" + Pid()), "node-7\n");
}

TEST_F(OnOmniNames, RegisterTwiceIsAlreadyBoundReregisterRebinds) {
  BindNewContextRaw(server, "Svc.k");
  BindNewContextRaw(server, "Svc.k/" + Pid());
  NCKey name = Key("Svc", "k");
  ASSERT_EQ(NS_Register(handle, &EmptyKey(), &name, LiveObject()), 1);
  EXPECT_EQ(NS_Register(handle, &EmptyKey(), &name, LiveObject()), 0);
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_ALREADY_BOUND);
  EXPECT_EQ(NS_Reregister(handle, &EmptyKey(), &name, LiveObject()), 1);
  EXPECT_EQ(GetLastError(handle).code, NS_OK);
}

// omniNames creates no intermediate contexts: the library creates the
// path, the name context and the process-id context itself.
TEST_F(OnOmniNames, MissingContextsAreCreated) {
  unsetenv("QVNNODEAUTHID");
  NCKey context = Key("Deep.Er.Path");
  NCKey name = Key("Svc", "kind");
  ASSERT_EQ(NS_Register(handle, &context, &name, LiveObject()), 1) << GetLastError(handle).text;
  EXPECT_EQ(NameCltList(server, "Deep/Er/Path"), "Svc.kind/\n");
  EXPECT_EQ(NameCltList(server, "Deep/Er/Path/Svc.kind/" + Pid()), "emptynodeid\n");
  NCKey ctx = Key("Other.Tree.Leaf", "ctx");
  ASSERT_EQ(NS_Register(handle, &EmptyKey(), &ctx, CORBA::Object::_nil()), 1);
  EXPECT_TRUE(IsContext(CORBA::Object_var(ResolveRaw(server, "Other/Tree/Leaf.ctx"))));
  // Reregister creates what is missing too.
  NCKey again = Key("Re.New", "k");
  ASSERT_EQ(NS_Reregister(handle, &EmptyKey(), &again, LiveObject()), 1);
  EXPECT_EQ(NameCltList(server, "Re/New.k/" + Pid()), "emptynodeid\n");
}

// An object bound where a context is needed is not replaced by one.
TEST_F(OnOmniNames, AnObjectOnTheWayIsStillAnError) {
  NCKey leaf = Key("Leaf");
  CosNaming::NamingContext_var root = server.Root();
  CORBA::Object_var object = LiveObject();
  root->bind(nstest::ParseName("Leaf"), object);
  NCKey below = Key("Below");
  EXPECT_EQ(NS_Register(handle, &leaf, &below, LiveObject()), 0);
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_NOT_FOUND);
}

// Threads that create the same missing parent at the same moment all
// succeed: a context another thread created meanwhile is used.
TEST_F(OnOmniNames, ConcurrentRegistrationsShareANewParent) {
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  std::vector<int> results(kThreads, -1);
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      NCKey context = Key("Shared.Parent");
      NCKey name = Key("Member" + std::to_string(i), "svc");
      CORBA::Object_ptr object = LiveObject();
      results[i] = NS_Register(handle, &context, &name, object);
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(results[i], 1) << i;
  EXPECT_EQ(NameCltList(server, ""), "Shared/\n");
  EXPECT_EQ(NameCltList(server, "Shared"), "Parent/\n");
}

TEST_F(OnOmniNames, NilObjectCreatesAContext) {
  NCKey parent = Key("Parent");
  NCKey child = Key("Child", "ctx");
  ASSERT_EQ(NS_Register(handle, &EmptyKey(), &parent, CORBA::Object::_nil()), 1);
  ASSERT_EQ(NS_Reregister(handle, &parent, &child, CORBA::Object::_nil()), 1);
  CORBA::Object_var created = ResolveRaw(server, "Parent/Child.ctx");
  EXPECT_TRUE(IsContext(created));
}

TEST_F(OnOmniNames, ReregisterOfAContextRebindsItAsAContext) {
  CosNaming::NamingContext_var root = server.Root();
  CosNaming::NamingContext_var fresh = root->new_context();
  NCKey name = Key("Alias");
  ASSERT_EQ(NS_Reregister(handle, &EmptyKey(), &name, fresh._retn()), 1);
  EXPECT_EQ(NameCltList(server, ""), "Alias/\n");
}

TEST_F(OnOmniNames, UnregisterRemovesTheBinding) {
  NCKey name = Key("Gone");
  ASSERT_EQ(NS_Register(handle, &EmptyKey(), &name, CORBA::Object::_nil()), 1);
  ASSERT_EQ(NS_Unregister(handle, &EmptyKey(), &name), 1);
  CORBA::Object_var gone = ResolveRaw(server, "Gone");
  EXPECT_TRUE(CORBA::is_nil(gone));
  EXPECT_EQ(NS_Unregister(handle, &EmptyKey(), &name), 0);
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_NOT_FOUND);
}

TEST_F(OnOmniNames, RenameNeedsTheExtension) {
  NCKey name = Key("Old");
  NCKey renamed = Key("New");
  ASSERT_EQ(NS_Register(handle, &EmptyKey(), &name, CORBA::Object::_nil()), 1);
  EXPECT_EQ(NS_Rename(handle, &EmptyKey(), &name, &renamed), 0);
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_CANNOT_PROCEED);
}

TEST_F(OnOmniNames, NullRecordsFailWithARecordedError) {
  NCKey name = Key("X");
  EXPECT_EQ(NS_Register(handle, nullptr, &name, LiveObject()), 0);
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_INVALID_NAME);
  EXPECT_EQ(NS_Unregister(handle, &EmptyKey(), nullptr), 0);
  EXPECT_EQ(NS_Rename(handle, &EmptyKey(), &name, nullptr), 0);
  EXPECT_EQ(NS_Reregister(handle, nullptr, &name, LiveObject()), 0);
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_INVALID_NAME);
}

// Records whose fields fill their whole capacity without a terminator are
// read up to their capacity, never beyond.
TEST_F(OnOmniNames, UnterminatedRecordsAreCutAtTheirCapacity) {
  auto key = std::make_unique<NCKey>();
  for (char16_t& c : key->id) c = u'a';
  for (char16_t& c : key->kind) c = u'k';
  ASSERT_EQ(NS_Register(handle, &EmptyKey(), key.get(), CORBA::Object::_nil()), 1)
      << GetLastError(handle).text;
  const std::string expected = std::string(1023, 'a') + "." + std::string(255, 'k') + "/\n";
  EXPECT_EQ(NameCltList(server, ""), expected);
}

TEST(NsServer, RegistersWithoutPreparedContextsAndRenames) {
  nstest::NsServer server;
  Handle handle(IiopKey(server.port()));
  ASSERT_EQ(handle.initResult(), 1);
  NCKey context = Key("Servers");
  NCKey name = Key("Alpha", "svc");
  ASSERT_EQ(NS_Register(handle, &context, &name, LiveObject()), 1) << GetLastError(handle).text;
  CORBA::Object_var bound = ResolveRaw(server, "Servers/Alpha.svc/" + Pid() + "/emptynodeid");
  EXPECT_FALSE(CORBA::is_nil(bound));

  NCKey renamed = Key("Gamma", "svc");
  ASSERT_EQ(NS_Rename(handle, &context, &name, &renamed), 1) << GetLastError(handle).text;
  CORBA::Object_var old = ResolveRaw(server, "Servers/Alpha.svc");
  CORBA::Object_var moved = ResolveRaw(server, "Servers/Gamma.svc/" + Pid() + "/emptynodeid");
  EXPECT_TRUE(CORBA::is_nil(old));
  EXPECT_FALSE(CORBA::is_nil(moved));

  // Renaming onto an existing name, or a name that does not exist, fails.
  NCKey other = Key("Delta", "svc");
  ASSERT_EQ(NS_Register(handle, &context, &other, CORBA::Object::_nil()), 1);
  EXPECT_EQ(NS_Rename(handle, &context, &renamed, &other), 0);
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_ALREADY_BOUND);
  EXPECT_EQ(NS_Rename(handle, &context, &name, &renamed), 0);
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_NOT_FOUND);
}

// A new name below a parent that does not exist yet gets its parent.
TEST(NsServer, RenameToANewParent) {
  nstest::NsServer server;
  Handle handle(IiopKey(server.port()));
  ASSERT_EQ(handle.initResult(), 1);
  NCKey context = Key("Servers");
  NCKey name = Key("Alpha", "svc");
  ASSERT_EQ(NS_Register(handle, &context, &name, LiveObject()), 1);
  NCKey moved = Key("Fresh.Parent.Alpha", "svc");
  ASSERT_EQ(NS_Rename(handle, &context, &name, &moved), 1) << GetLastError(handle).text;
  CORBA::Object_var there =
      ResolveRaw(server, "Servers/Fresh/Parent/Alpha.svc/" + Pid() + "/emptynodeid");
  EXPECT_FALSE(CORBA::is_nil(there));
}

// Several threads register through one handle at once: every name ends
// in the name server and in the handle's record of registrations, which
// NS_ReregisterAll replays into a server that lost everything.
TEST(Concurrency, ThreadsRegisterThroughOneHandle) {
  nstest::NsServer server;
  Handle handle(IiopKey(server.port()));
  ASSERT_EQ(handle.initResult(), 1);
  constexpr int kThreads = 6;
  constexpr int kEach = 20;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        NCKey context = Key("T" + std::to_string(t));
        NCKey name = Key("N" + std::to_string(i), "obj");
        if (NS_Register(handle, &context, &name, LiveObject()) != 1) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;

  auto allBound = [&] {
    int found = 0;
    for (int t = 0; t < kThreads; ++t)
      for (int i = 0; i < kEach; ++i) {
        CORBA::Object_var object =
            ResolveRaw(server, "T" + std::to_string(t) + "/N" + std::to_string(i) + ".obj/" +
                                   Pid() + "/emptynodeid");
        if (!CORBA::is_nil(object)) ++found;
      }
    return found;
  };
  EXPECT_EQ(allBound(), kThreads * kEach);

  server.Kill();
  server.Start();
  EXPECT_EQ(allBound(), 0);
  EXPECT_TRUE(NS_ReregisterAll(handle)) << GetLastError(handle).text;
  EXPECT_EQ(allBound(), kThreads * kEach);
  EXPECT_TRUE(NS_UnregisterAll(handle));
  EXPECT_EQ(allBound(), 0);
  // Nothing is left to withdraw.
  EXPECT_TRUE(NS_UnregisterAll(handle));
}

}  // namespace
