// A search that fails part of the way is a failed search: NS_FindNSItems
// returns 0 with the reason and hands out no records, never 1 with the
// part it found before the failure. The failure comes from a context of
// another name server, bound in the searched tree, whose server is dead
// or frozen when the walk reaches it; the bindings around it are fine.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api_support.h"

namespace {

using namespace apitest;

TEST(SearchFailure, AWalkThatFailedPartWayReturnsNoRecords) {
  ScopedEnv env{{"NSCLIENT_CALL_TIMEOUT_MS", "1500"}};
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
    // Listed in name order: A1, then the foreign context M, then Z1.
    for (const char* below : {"A1", "Z1"}) {
      NCKey context = Key(top + "." + below);
      NCKey name = Key("Obj");
      ASSERT_EQ(NS_Register(handle, &context, &name, LiveObject()), 1);
    }
    nstest::NsServer foreign;
    CosNaming::NamingContext_var root = server.Root();
    CosNaming::NamingContext_var foreignRoot = foreign.Root();
    root->bind_context(nstest::ParseName(top + "/M"), foreignRoot);
    c.fail(foreign);

    NCKey context = Key("");
    NCKey pattern = Key(top + ".%", "%");
    Naming_Context_Info* items = nullptr;
    uint32_t count = 0;
    const int result = NS_FindNSItems(handle, &context, &pattern, &items, &count);
    const LastError error = GetLastError(handle);
    std::string found;
    for (uint32_t i = 0; i < count; ++i) found += " " + Ascii(items[i].id);
    NS_Release(&items);
    EXPECT_EQ(result, 0) << "records:" << found;
    EXPECT_EQ(count, 0u) << "records:" << found;
    EXPECT_NE(error.code, NS_OK);
    foreign.Kill();
  }
}

}  // namespace
