// Wildcard search through NS_FindNSItems against fixture graphs built in
// omniNames and in nsserver, and the result arrays of NS_Release.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "api_support.h"

namespace {

using namespace apitest;
using nstest::ParseName;

// Builds the fixture graph with standard operations only, so that it can
// be built in any name server:
//   A/ {X/ {Y.svc, Z.other, W/ {V.svc}}, B.svc, C.grp/}
//   Top.svc
//   Deep/ {Sub/ {O00.k ... O24.k}}
//   Loop/ {Inner/ {Obj.svc, Back -> Loop}}
//   LongTop/ {Mid/ {<1100 x 'n'>.svc}}
void BuildGraph(CosNaming::NamingContext_ptr root) {
  // Each helper takes a full slash path from the root, so every parent context must be bound
  // before its children; the order of the calls below matters. `_retn` hands the new context's
  // reference to the caller's `_var`.
  auto context = [&](const std::string& name) {
    CosNaming::NamingContext_var created = root->bind_new_context(ParseName(name));
    return created._retn();
  };
  auto object = [&](const std::string& name) {
    CORBA::Object_var live = LiveObject();
    root->bind(ParseName(name), live);
  };
  CosNaming::NamingContext_var a = context("A");
  CosNaming::NamingContext_var x = context("A/X");
  object("A/X/Y.svc");
  object("A/X/Z.other");
  CosNaming::NamingContext_var w = context("A/X/W");
  object("A/X/W/V.svc");
  object("A/B.svc");
  CosNaming::NamingContext_var c = context("A/C.grp");
  object("Top.svc");
  CosNaming::NamingContext_var deep = context("Deep");
  CosNaming::NamingContext_var sub = context("Deep/Sub");
  // The zero-padded numbers (O00 to O24) make plain string order match numeric order, which
  // `DeepObjects` relies on when comparing sorted lists.
  for (int i = 0; i < 25; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Deep/Sub/O%02d.k", i);
    object(name);
  }
  CosNaming::NamingContext_var loop = context("Loop");
  CosNaming::NamingContext_var inner = context("Loop/Inner");
  object("Loop/Inner/Obj.svc");
  // Binding Loop again under Loop/Inner/Back closes a cycle, Loop to Inner to Back to Loop, which
  // the "a cycle is walked once" case searches through.
  root->bind_context(ParseName("Loop/Inner/Back"), loop);
  CosNaming::NamingContext_var longTop = context("LongTop");
  CosNaming::NamingContext_var mid = context("LongTop/Mid");
  // The "x" is only there so `ParseName` yields three components; the id is then replaced by 1100
  // 'n' characters, giving a found path longer than the 1023 units a record keeps.
  CosNaming::Name longName = ParseName("LongTop/Mid/x.svc");
  longName[2].id = std::string(1100, 'n').c_str();
  CORBA::Object_var live = LiveObject();
  root->bind(longName, live);
}

// One found record as "id|kind|c" (context) or "id|kind|o" (object).
std::string Describe(const Naming_Context_Info& info) {
  return Ascii(info.id) + "|" + Ascii(info.kind) + (info.isContext ? "|c" : "|o");
}

// `result` stays -1 until the call returns. `allObjectsSet` stays true only while every returned
// record has a non-nil object.
struct Found {
  int result = -1;
  uint32_t code = 0;
  std::vector<std::string> items;  // sorted
  bool allObjectsSet = true;
};

Found Find(NSHandle handle, const std::string& context, const std::string& id,
           const std::string& kind) {
  NCKey contextKey = Key(context);
  NCKey pattern = Key(id, kind);
  // The non-null pointer and the count of 99 make it visible whether the call overwrites both:
  // with no match, `items` must come back null.
  Naming_Context_Info* items = reinterpret_cast<Naming_Context_Info*>(0x1);
  uint32_t count = 99;
  Found found;
  found.result = NS_FindNSItems(handle, &contextKey, &pattern, &items, &count);
  found.code = GetLastError(handle).code;
  // Only the first `count` records are read, so a count left at 99 by a failing call would show up
  // as a failure rather than pass.
  for (uint32_t i = 0; i < count; ++i) {
    found.items.push_back(Describe(items[i]));
    if (CORBA::is_nil(items[i].object)) found.allObjectsSet = false;
  }
  // Sorting makes the comparison independent of the order in which the server's contexts were
  // walked.
  std::sort(found.items.begin(), found.items.end());
  if (count == 0) {
    EXPECT_EQ(items, nullptr);
  }
  // Release must succeed and null the caller's pointer, also when no array was returned.
  EXPECT_EQ(NS_Release(&items), 1);
  EXPECT_EQ(items, nullptr);
  return found;
}

struct SearchCase {
  const char* what;
  const char* context;
  const char* id;
  const char* kind;
  std::vector<std::string> expected;  // sorted
  uint32_t code;
};

// Ids are dot-separated paths relative to the start context (empty for the root). Each expected
// list is sorted, like `Found::items`. For example, "A.%" with kind svc skips A.B, which is one
// level deep, but finds A.X.Y and A.X.W.V.
const SearchCase kCases[] = {
    {"exact object path", "", "A.B", "svc", {"A.B|svc|o"}, NS_OK},
    {"exact context path", "", "A.X", "", {"A.X||c"}, NS_OK},
    {"exact path below a start context", "A", "X.W", "", {"X.W||c"}, NS_OK},
    {"% in the last name reports depth two and more",
     "",
     "A.%",
     "svc",
     {"A.X.W.V|svc|o", "A.X.Y|svc|o"},
     NS_OK},
    {"% in the last name, any kind",
     "",
     "A.%",
     "%",
     {"A.X.W.V|svc|o", "A.X.Y|svc|o", "A.X.Z|other|o"},
     NS_OK},
    {"% in the kind only lists the parent", "", "A.B", "%", {"A.B|svc|o"}, NS_OK},
    {"a context matches on its id alone", "", "A.C", "%", {"A.C|grp|c"}, NS_OK},
    {"% in a middle name matches full paths", "", "A.%.V", "svc", {"A.X.W.V|svc|o"}, NS_OK},
    {"% in a middle name, start context", "A", "X.%.V", "%", {"X.W.V|svc|o"}, NS_OK},
    {"a leading % searches the whole graph", "", "%.V", "svc", {"A.X.W.V|svc|o"}, NS_OK},
    {"nothing matches", "", "A.%", "nokind", {}, NS_OK},
    {"missing start context", "Nope", "A.%", "", {}, NS_ERR_NOT_FOUND},
    {"missing exact path", "", "A.Nope", "", {}, NS_ERR_NOT_FOUND},
    {"a cycle is walked once", "", "Loop.%", "svc", {"Loop.Inner.Obj|svc|o"}, NS_OK},
    {"matching ignores case", "", "A.%.v", "SVC", {"A.X.W.V|svc|o"}, NS_OK},
    {"literal names do not", "", "a.%.v", "svc", {}, NS_ERR_NOT_FOUND},
};

// Produces exactly the 25 descriptions a search over Deep/Sub yields, already in sorted order.
std::vector<std::string> DeepObjects() {
  std::vector<std::string> all;
  for (int i = 0; i < 25; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "Deep.Sub.O%02d|k|o", i);
    all.push_back(name);
  }
  return all;
}

template <typename Server>
class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    CosNaming::NamingContext_var root = server.Root();
    BuildGraph(root);
    // `handle` is a member initialized before `SetUp` runs. It can use `server` only because
    // `server` is declared above it, and it connects before the graph is built.
    ASSERT_EQ(handle.initResult(), 1);
  }
  Server server;
  Handle handle{IorKey(server)};
};

using Servers = ::testing::Types<nstest::OmniNames, nstest::NsServer>;
TYPED_TEST_SUITE(Search, Servers);

TYPED_TEST(Search, PatternTable) {
  for (const SearchCase& c : kCases) {
    const Found found = Find(this->handle, c.context, c.id, c.kind);
    EXPECT_EQ(found.items, c.expected) << c.what;
    // The result follows the expectation, not the code: "nothing matches" returns 0 with `NS_OK`,
    // just as a missing path returns 0 with `NS_ERR_NOT_FOUND`.
    EXPECT_EQ(found.result, c.expected.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(found.code, c.code) << c.what;
    EXPECT_TRUE(found.allObjectsSet) << c.what;
  }
}

// 25 bindings in one context are listed in batches through an iterator.
TYPED_TEST(Search, ManyBindingsInOneContext) {
  EXPECT_EQ(Find(this->handle, "", "Deep.%", "k").items, DeepObjects());
  EXPECT_EQ(Find(this->handle, "Deep", "Sub.O17", "%").items,
            std::vector<std::string>{"Sub.O17|k|o"});
}

// A path longer than a record holds is cut to 1023 units.
TYPED_TEST(Search, OverlongPathIsCut) {
  NCKey context = Key("");
  NCKey pattern = Key("LongTop.%", "svc");
  Naming_Context_Info* items = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(NS_FindNSItems(this->handle, &context, &pattern, &items, &count), 1);
  ASSERT_EQ(count, 1u);
  const std::u16string id = items[0].id;
  // The full id would be "LongTop.Mid." (12 units) plus 1100 'n's, which is 1112 units; only 1023
  // are kept, and the prefix survives the cut.
  EXPECT_EQ(id.size(), 1023u);
  EXPECT_EQ(Ascii(id.substr(0, 12)), "LongTop.Mid.");
  EXPECT_EQ(Ascii(items[0].kind), "svc");
  NS_Release(&items);
}

TYPED_TEST(Search, EmptyKeysAskForTheRoot) {
  NCKey empty = Key("");
  Naming_Context_Info* items = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(NS_FindNSItems(this->handle, &empty, &empty, &items, &count), 1);
  ASSERT_EQ(count, 1u);
  EXPECT_TRUE(items[0].isContext);
  // The root itself is reported as a context with an empty id.
  EXPECT_EQ(items[0].id[0], 0);
  EXPECT_TRUE(NS_CheckValidity(this->handle, CORBA::Object::_duplicate(items[0].object)));
  NS_Release(&items);
  // An empty pattern below a context finds nothing and is no error.
  const Found none = Find(this->handle, "A", "", "");
  // Unlike the root query, an empty pattern below A returns 0 rather than one record for A.
  EXPECT_EQ(none.result, 0);
  EXPECT_TRUE(none.items.empty());
  EXPECT_EQ(none.code, NS_OK);
}

// A listed name that is no valid UTF-8 (written by a client in ISO-8859-1)
// reads as ISO-8859-1, which loses nothing, and is resolved by the
// components the server listed.
TYPED_TEST(Search, NamesThatAreNoUtf8ReadAsLatin1) {
  CosNaming::NamingContext_var root = this->server.Root();
  CosNaming::NamingContext_var odd = root->bind_new_context(ParseName("Odd"));
  CosNaming::Name bad = ParseName("Odd/x.svc");
  // These two bytes are not valid UTF-8, so the library reads them as the Latin-1 characters
  // U+00FF and U+00FE.
  bad[1].id = "\xff\xfe";
  CORBA::Object_var live = LiveObject();
  root->bind(bad, live);
  NCKey context = Key("");
  // The name as the library reads it, with any kind.
  NCKey pattern = Key("", "%");
  const std::u16string readAs = u"Odd.\u00ff\u00fe";
  // The pattern's id cannot be written as ASCII text, so the UTF-16 characters are copied over the
  // start of the buffer that `Key("")` built.
  std::copy(readAs.begin(), readAs.end(), pattern.id);
  Naming_Context_Info* items = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(NS_FindNSItems(this->handle, &context, &pattern, &items, &count), 1)
      << GetLastError(this->handle).text;
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(std::u16string(items[0].id), std::u16string(u"Odd.\u00ff\u00fe"));
  EXPECT_EQ(std::u16string(items[0].kind), std::u16string(u"svc"));
  // The found object must be the very one bound, so the record was resolved by the raw components
  // the server listed, not by a re-encoded name.
  EXPECT_TRUE(items[0].object->_is_equivalent(live));
  NS_Release(&items);
}

TEST(SearchArguments, NotConnectedAndNullPointers) {
  Handle handle(IiopKey(nstest::FreeLoopbackPort()));
  // Nothing listens on the free port, so initialization fails and returns 0, but the handle still
  // exists for the calls below.
  ASSERT_EQ(handle.initResult(), 0);
  NCKey empty = Key("");
  Naming_Context_Info* items = reinterpret_cast<Naming_Context_Info*>(0x1);
  uint32_t count = 5;
  // A failed search still resets both out-parameters: the sentinel becomes null and the 5 becomes
  // 0.
  EXPECT_EQ(NS_FindNSItems(handle, &empty, &empty, &items, &count), 0);
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(count, 0u);

  EXPECT_EQ(NS_FindNSItems(handle, &empty, &empty, nullptr, &count), 0);
  EXPECT_EQ(NS_FindNSItems(handle, &empty, &empty, &items, nullptr), 0);
  items = reinterpret_cast<Naming_Context_Info*>(0x1);
  // A null handle fails in the same way and also clears `items`.
  EXPECT_EQ(NS_FindNSItems(nullptr, &empty, &empty, &items, &count), 0);
  EXPECT_EQ(items, nullptr);

  // Releasing through a null pointer-to-array returns 0, while a pointer to an already null array
  // returns 1.
  EXPECT_EQ(NS_Release(nullptr), 0);
  Naming_Context_Info* none = nullptr;
  EXPECT_EQ(NS_Release(&none), 1);
}

// What the library registers itself is found again with its full layout.
TEST(SearchRegistered, FindsWhatWasRegistered) {
  nstest::NsServer server;
  Handle handle(IorKey(server));
  NCKey context = Key("Demo");
  for (const char* name : {"Printer", "Scanner"}) {
    NCKey key = Key(std::string("Services.") + name, "svc");
    ASSERT_EQ(NS_Register(handle, &context, &key, LiveObject()), 1);
  }
  // Each registration binds its object at Services.<name>.<pid>.emptynodeid with an empty kind, so
  // the pattern's empty kind matches those leaves; the "svc" kind is carried by the
  // Services.<name> context.
  const Found found = Find(handle, "Demo", "Services.%", "");
  EXPECT_EQ(found.items,
            (std::vector<std::string>{"Services.Printer." + Pid() + ".emptynodeid||o",
                                      "Services.Scanner." + Pid() + ".emptynodeid||o"}));
  // The exact path of a registration is its context.
  EXPECT_EQ(Find(handle, "Demo", "Services.Printer", "svc").items,
            std::vector<std::string>{"Services.Printer|svc|o"});
}

}  // namespace
