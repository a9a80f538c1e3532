// Empty and null path records. An object needs a path: an empty context
// with an empty name is an invalid name (code 35) and binds nothing. A null
// record is an invalid name for the search as for every other function,
// while empty (non-null) records still ask for the root context.
#include <gtest/gtest.h>

#include <string>

#include "api_support.h"

namespace {

using namespace apitest;

TEST(EmptyPaths, AnObjectWithAnEmptyPathIsAnInvalidName) {
  struct Case {
    const char* label;
    int (*call)(NSHandle, const NCKey*, const NCKey*, CORBA::Object_ptr);
    bool object;
  };
  const Case cases[] = {
      {"NS_Register with an object", NS_Register, true},
      {"NS_Reregister with an object", NS_Reregister, true},
      {"NS_Register of a new context", NS_Register, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    nstest::NsServer server;
    Handle handle(IorKey(server));
    ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
    NCKey context = Key("");
    NCKey name = Key("");
    EXPECT_EQ(c.call(handle, &context, &name, c.object ? LiveObject() : CORBA::Object::_nil()), 0);
    EXPECT_EQ(GetLastError(handle).code, NS_ERR_INVALID_NAME);
    CORBA::Object_var bound = ResolveRaw(server, Pid() + "/emptynodeid");
    EXPECT_TRUE(CORBA::is_nil(bound)) << "an object was bound at the root";
    // Nothing was recorded for a replay either.
    NS_ReregisterAll(handle);
    bound = ResolveRaw(server, Pid() + "/emptynodeid");
    EXPECT_TRUE(CORBA::is_nil(bound)) << "the replay bound an object at the root";
  }
}

TEST(EmptyPaths, NullSearchRecordsAreInvalidNames) {
  nstest::NsServer server;
  Handle handle(IorKey(server));
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
  const NCKey empty = Key("");
  struct Case {
    const char* label;
    const NCKey* context;
    const NCKey* pattern;
    int result;
    uint32_t code;
  };
  const Case cases[] = {
      {"null context", nullptr, &empty, 0, NS_ERR_INVALID_NAME},
      {"null pattern", &empty, nullptr, 0, NS_ERR_INVALID_NAME},
      {"both null", nullptr, nullptr, 0, NS_ERR_INVALID_NAME},
      {"both empty: the root", &empty, &empty, 1, NS_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Naming_Context_Info* items = reinterpret_cast<Naming_Context_Info*>(0x1);
    uint32_t count = 99;
    EXPECT_EQ(NS_FindNSItems(handle, c.context, c.pattern, &items, &count), c.result);
    EXPECT_EQ(GetLastError(handle).code, c.code);
    EXPECT_EQ(count, c.result == 1 ? 1u : 0u);
    if (c.result == 1 && count == 1) {
      EXPECT_TRUE(items[0].isContext);
    } else {
      EXPECT_EQ(items, nullptr);
    }
    NS_Release(&items);
  }
}

}  // namespace
