// Names with a dot that other clients created. omniORB's nameclt binds
// Demo/x\.y/Obj (a context whose name is "x.y") beside Demo/x/y/Other in
// nsserver. In the library's dotted paths such a name is written with its
// dot escaped ("x\.y"): the search reports it that way, resolves it by its
// real name components, and patterns and results agree on the escaping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_support.h"

namespace {

using namespace apitest;

TEST(EscapedNames, ForeignNamesWithADotAreFoundAndReportedEscaped) {
  nstest::NsServer server;
  CORBA::Object_var object = LiveObject();
  const CORBA::String_var ior = nstest::TestOrb()->object_to_string(object);
  for (const char* name : {"Demo/x\\.y/Obj", "Demo/x/y/Other"}) {
    const nstest::ProgramResult bound = NameClt(server, {"bind", name, ior.in()});
    ASSERT_EQ(bound.exitCode, 0) << "nameclt bind " << name;
  }
  ASSERT_EQ(NameCltLines(server, "Demo"), (std::vector<std::string>{"x/", "x\\.y/"}));
  Handle handle(IorKey(server));
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;

  struct Case {
    const char* context;
    const char* id;
    const char* kind;
    std::vector<std::string> expected;  // sorted
  };
  const Case cases[] = {
      {"", "Demo.%.Obj", "%", {"Demo.x\\.y.Obj||o"}},
      {"", "Demo.%", "%", {"Demo.x.y.Other||o", "Demo.x\\.y.Obj||o"}},
      {"", "Demo.x\\.y", "%", {"Demo.x\\.y||c"}},
      {"Demo.x\\.y", "Obj", "%", {"Obj||o"}},
      {"", "Demo.x\\.y.Obj", "", {"Demo.x\\.y.Obj||c"}},
      {"", "Demo.x.y.Other", "%", {"Demo.x.y.Other||o"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("context '") + c.context + "' pattern '" + c.id + "' kind '" + c.kind +
                 "'");
    const SearchResult found = FindItems(handle, c.context, c.id, c.kind);
    EXPECT_EQ(found.items, c.expected);
    EXPECT_EQ(found.result, 1);
    EXPECT_EQ(found.code, NS_OK);
  }
}

}  // namespace
