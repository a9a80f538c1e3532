// What a search does when a server stops answering part of the way.
// - A context of another server (a binding pointing elsewhere) that is
//   dead or frozen is left out: the search returns the live results,
//   within the call timeout.
// - The name server itself frozen during a deep walk fails the search
//   within the call timeout and a moment, whatever the depth: the
//   listings left open are released without waiting for it again.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "api_support.h"

namespace {

using namespace apitest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kTimeoutMs = 1000;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

TEST(SearchFailure, AForeignContextThatDoesNotAnswerIsLeftOut) {
  ScopedEnv env{{"NSCLIENT_CALL_TIMEOUT_MS", std::to_string(kTimeoutMs)}};
  nstest::NsServer server;
  Handle handle(IorKey(server));
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
  struct Case {
    const char* label;
    std::function<void(nstest::NsServer&)> fail;
  };
  const Case cases[] = {
      {"killed", [](nstest::NsServer& s) { s.Kill(); }},
      {"frozen", [](nstest::NsServer& s) { FreezeUntilStopped(s); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string top = "Part" + std::to_string(n++);
    // Listed in name order: A1, then the foreign contexts M1 and M2, then Z1.
    for (const char* below : {"A1", "Z1"}) {
      NCKey context = Key(top + "." + below);
      NCKey name = Key("Obj");
      ASSERT_EQ(NS_Register(handle, &context, &name, LiveObject()), 1);
    }
    nstest::NsServer foreign;
    CosNaming::NamingContext_var root = server.Root();
    CosNaming::NamingContext_var foreignRoot = foreign.Root();
    root->bind_context(nstest::ParseName(top + "/M1"), foreignRoot);
    root->bind_context(nstest::ParseName(top + "/M2"), foreignRoot);
    c.fail(foreign);

    const auto start = Clock::now();
    const SearchResult found = FindItems(handle, "", top + ".%", "%");
    const long long took = MsSince(start);
    EXPECT_EQ(found.result, 1) << "code " << found.code;
    const std::string pid = Pid();
    EXPECT_EQ(found.items, (std::vector<std::string>{top + ".A1.Obj." + pid + ".emptynodeid||o",
                                                     top + ".Z1.Obj." + pid + ".emptynodeid||o"}));
    // Both foreign contexts together had one call timeout at most.
    EXPECT_LE(took, 2 * kTimeoutMs + 1000);
    foreign.Kill();
  }
}

// A naming context served by the test process: the walk reaches it at the
// bottom of the tree, and its listing freezes the name server before it
// answers (empty). So the name server stops while every listing above is
// still open.
class FreezingContext : public POA_CosNaming::NamingContext {
 public:
  explicit FreezingContext(nstest::NameServer& server)
      : m_server(server), m_frozen(m_frozenAt.get_future()) {}
  // Once the search returned: whether the walk reached this context.
  bool reached() const { return m_frozen.wait_for(milliseconds(0)) == std::future_status::ready; }
  Clock::time_point frozenAt() const { return m_frozen.get(); }

  void list(CORBA::ULong, CosNaming::BindingList_out bl,
            CosNaming::BindingIterator_out bi) override {
    FreezeUntilStopped(m_server);
    m_frozenAt.set_value(Clock::now());
    bl = new CosNaming::BindingList;
    bi = CosNaming::BindingIterator::_nil();
  }
  void bind(const CosNaming::Name&, CORBA::Object_ptr) override { Refuse(); }
  void rebind(const CosNaming::Name&, CORBA::Object_ptr) override { Refuse(); }
  void bind_context(const CosNaming::Name&, CosNaming::NamingContext_ptr) override { Refuse(); }
  void rebind_context(const CosNaming::Name&, CosNaming::NamingContext_ptr) override { Refuse(); }
  CORBA::Object_ptr resolve(const CosNaming::Name&) override { Refuse(); }
  void unbind(const CosNaming::Name&) override { Refuse(); }
  CosNaming::NamingContext_ptr new_context() override { Refuse(); }
  CosNaming::NamingContext_ptr bind_new_context(const CosNaming::Name&) override { Refuse(); }
  void destroy() override { Refuse(); }

 private:
  [[noreturn]] static void Refuse() { throw CORBA::NO_IMPLEMENT(); }
  nstest::NameServer& m_server;
  std::promise<Clock::time_point> m_frozenAt;
  std::shared_future<Clock::time_point> m_frozen;
};

TEST(SearchFailure, AFrozenNameServerFailsADeepWalkWithinTheCallTimeout) {
  ScopedEnv env{{"NSCLIENT_CALL_TIMEOUT_MS", std::to_string(kTimeoutMs)}};
  constexpr int kDepth = 5;
  nstest::NsServer server;
  Handle handle(IorKey(server));
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
  // Deep/L1/.../L5: each level holds ten objects and the next level, more
  // than one listing batch, so that every level keeps an iterator open.
  CORBA::Object_var object = LiveObject();
  CosNaming::NamingContext_var root = server.Root();
  std::string path = "Deep";
  CosNaming::NamingContext_var level = root->bind_new_context(nstest::ParseName(path));
  for (int depth = 1; depth <= kDepth; ++depth) {
    for (int i = 0; i < 10; ++i) level->bind(nstest::ParseName("O" + std::to_string(i)), object);
    if (depth == kDepth) break;
    level = level->bind_new_context(nstest::ParseName("L" + std::to_string(depth)));
  }
  // Listed after the ten objects of the deepest level.
  FreezingContext freezing(server);
  PortableServer::ObjectId_var id = nstest::TestPoa()->activate_object(&freezing);
  CORBA::Object_var freezingRef = nstest::TestPoa()->id_to_reference(id);
  CosNaming::NamingContext_var freezingContext = CosNaming::NamingContext::_narrow(freezingRef);
  level->bind_context(nstest::ParseName("Pause"), freezingContext);

  const SearchResult found = FindItems(handle, "", "Deep.%", "%");
  const auto returned = Clock::now();
  server.Thaw();
  nstest::TestPoa()->deactivate_object(id);
  ASSERT_TRUE(freezing.reached()) << "the walk did not reach the bottom: code " << found.code;
  const long long afterFreeze =
      std::chrono::duration_cast<milliseconds>(returned - freezing.frozenAt()).count();
  EXPECT_EQ(found.result, 0);
  EXPECT_EQ(found.code, NS_ERR_SYSTEM_EXCEPTION);
  EXPECT_TRUE(found.items.empty());
  // One call timeout for the call that found the server frozen, and as
  // much again for a loaded machine; never one more per level.
  EXPECT_LE(afterFreeze, 2 * kTimeoutMs) << "the walk waited for the frozen server per level";
}

}  // namespace
