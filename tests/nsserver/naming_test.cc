// nsserver's naming contexts through the CosNaming stubs: the standard
// exceptions with their reasons and rest of name, intermediate contexts
// created by the binding operations, byte-exact names, contexts of another
// server, new and destroyed contexts, and concurrent clients.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nsext.hh"
#include "nstest/harness.h"

namespace {

using CosNaming::NamingContext;
using nstest::NameText;
using nstest::ParseName;

// Out-of-range values fall through the switch to "?".
const char* Why(NamingContext::NotFoundReason why) {
  switch (why) {
    case NamingContext::missing_node:
      return "missing_node";
    case NamingContext::not_context:
      return "not_context";
    case NamingContext::not_object:
      return "not_object";
  }
  return "?";
}

// What an operation ended with, as one comparable text.
std::string Outcome(const std::function<void()>& op) {
  // Turns success or any naming exception into one string carrying the reason and rest of name,
  // e.g. "NotFound(missing_node, zz)", so a test compares a single value.
  try {
    op();
    return "ok";
  } catch (const NamingContext::NotFound& e) {
    return std::string("NotFound(") + Why(e.why) + ", " + NameText(e.rest_of_name) + ")";
  } catch (const NamingContext::CannotProceed& e) {
    return "CannotProceed(" + NameText(e.rest_of_name) + ")";
  } catch (const NamingContext::AlreadyBound&) {
    return "AlreadyBound";
  } catch (const NamingContext::InvalidName&) {
    return "InvalidName";
  } catch (const NamingContext::NotEmpty&) {
    return "NotEmpty";
  } catch (const CORBA::SystemException& e) {
    return e._name();
  }
}

// Every test starts with: context "ctx", object "obj", and object "a/b.k"
// (whose context "a" the bind created), next to the server's own factory
// entry below "TEV". Objects are bound to an idle object of the test
// process: any reference will do, the server never calls them. (Not the
// root: the server forwards its corbaloc key, and omniORB takes a
// reference it has been forwarded from as another than a fresh copy of it.)
class NamingTest : public ::testing::Test {
 protected:
  // Each test gets a fresh server and binds ctx, obj and a/b.k; the narrow to ExtNamingContext_1_1
  // gives tests rename, list_detailed and list_all, and a failed ASSERT here stops the test.
  void SetUp() override {
    CORBA::Object_var obj = server.Root();
    root = CosNaming::ExtNamingContext_1_1::_narrow(obj);
    ASSERT_FALSE(CORBA::is_nil(root));
    // The context stays bound after ctx releases its reference.
    CosNaming::NamingContext_var ctx = root->bind_new_context(ParseName("ctx"));
    object = nstest::IdleObject();
    root->bind(ParseName("obj"), object);
    root->bind(ParseName("a/b.k"), object);
  }

  // The caller owns the result; resolve throws if the name is missing, and the narrow gives nil
  // for a binding that is not a context.
  CosNaming::NamingContext_ptr Context(const char* name) {
    CORBA::Object_var obj = root->resolve(ParseName(name));
    return CosNaming::NamingContext::_narrow(obj);
  }

  // Names and types bound in a context, "id.kind/" for contexts.
  std::set<std::string> Listing(CosNaming::NamingContext_ptr ctx) {
    CosNaming::BindingList_var list;
    CosNaming::BindingIterator_var it;
    // A count of 1000 exceeds any listing in these tests, so a non-nil iterator means the server
    // held back bindings.
    ctx->list(1000, list.out(), it.out());
    EXPECT_TRUE(CORBA::is_nil(it));
    std::set<std::string> names;
    for (CORBA::ULong i = 0; i < list->length(); ++i) {
      // The root of a fresh test lists as {"TEV/", "a/", "ctx/", "obj"}.
      names.insert(NameText(list[i].binding_name) +
                   (list[i].binding_type == CosNaming::ncontext ? "/" : ""));
    }
    return names;
  }

  nstest::NsServer server;
  CosNaming::ExtNamingContext_1_1_var root;
  CORBA::Object_var object;
};

struct FailureCase {
  const char* label;
  std::function<void(CosNaming::ExtNamingContext_1_1_ptr)> op;
  const char* outcome;
};

// Test names show the label only.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

// Each parameter runs in its own NamingTest, so every case starts from the same bindings.
class NamingFailures : public NamingTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(NamingFailures, RaiseTheStandardException) {
  // The operation runs inside Outcome's lambda so its exception is caught and turned into text.
  EXPECT_EQ(GetParam().outcome, Outcome([&] { GetParam().op(root); }));
}

using Root = CosNaming::ExtNamingContext_1_1_ptr;
// A default-constructed Name has length 0, the invalid empty name.
const CosNaming::Name kEmpty;

// The rest of name starts at the first component that fails: "x/y" with x missing keeps "x/y",
// "a/zz" keeps only "zz", and walking through object "obj" keeps the whole "obj/y/z".
INSTANTIATE_TEST_SUITE_P(
    Cases, NamingFailures,
    ::testing::Values(
        FailureCase{"resolve_missing_path",
                    [](Root r) { CORBA::Object_var o = r->resolve(ParseName("x/y")); },
                    "NotFound(missing_node, x/y)"},
        FailureCase{"resolve_missing_last",
                    [](Root r) { CORBA::Object_var o = r->resolve(ParseName("a/zz")); },
                    "NotFound(missing_node, zz)"},
        FailureCase{"resolve_other_kind",
                    [](Root r) { CORBA::Object_var o = r->resolve(ParseName("a/b.other")); },
                    "NotFound(missing_node, b.other)"},
        FailureCase{"resolve_through_object",
                    [](Root r) { CORBA::Object_var o = r->resolve(ParseName("obj/y/z")); },
                    "NotFound(not_context, obj/y/z)"},
        FailureCase{"resolve_empty", [](Root r) { CORBA::Object_var o = r->resolve(kEmpty); },
                    "InvalidName"},
        FailureCase{"bind_existing", [](Root r) { r->bind(ParseName("obj"), r); }, "AlreadyBound"},
        FailureCase{"bind_over_context", [](Root r) { r->bind(ParseName("ctx"), r); },
                    "AlreadyBound"},
        FailureCase{"bind_through_object", [](Root r) { r->bind(ParseName("obj/x"), r); },
                    "NotFound(not_context, obj/x)"},
        FailureCase{"bind_empty", [](Root r) { r->bind(kEmpty, r); }, "InvalidName"},
        FailureCase{"rebind_over_context", [](Root r) { r->rebind(ParseName("ctx"), r); },
                    "NotFound(not_object, ctx)"},
        FailureCase{"rebind_context_over_object",
                    [](Root r) { r->rebind_context(ParseName("a/b.k"), r); },
                    "NotFound(not_context, b.k)"},
        FailureCase{"bind_context_existing", [](Root r) { r->bind_context(ParseName("obj"), r); },
                    "AlreadyBound"},
        FailureCase{
            "bind_new_context_existing",
            [](Root r) { CosNaming::NamingContext_var c = r->bind_new_context(ParseName("ctx")); },
            "AlreadyBound"},
        FailureCase{"unbind_missing", [](Root r) { r->unbind(ParseName("a/zz")); },
                    "NotFound(missing_node, zz)"},
        FailureCase{"unbind_missing_parent", [](Root r) { r->unbind(ParseName("q/r")); },
                    "NotFound(missing_node, q/r)"},
        FailureCase{"unbind_empty", [](Root r) { r->unbind(kEmpty); }, "InvalidName"},
        FailureCase{"rename_missing",
                    [](Root r) { r->rename(ParseName("nothing"), ParseName("x")); },
                    "NotFound(missing_node, nothing)"},
        FailureCase{"rename_missing_parent",
                    [](Root r) { r->rename(ParseName("q/r"), ParseName("x")); },
                    "NotFound(missing_node, q/r)"},
        FailureCase{"rename_onto_existing",
                    [](Root r) { r->rename(ParseName("obj"), ParseName("ctx")); }, "AlreadyBound"},
        FailureCase{"rename_onto_itself",
                    [](Root r) { r->rename(ParseName("obj"), ParseName("obj")); }, "AlreadyBound"},
        FailureCase{"rename_empty_old", [](Root r) { r->rename(kEmpty, ParseName("x")); },
                    "InvalidName"},
        FailureCase{"rename_empty_new", [](Root r) { r->rename(ParseName("obj"), kEmpty); },
                    "InvalidName"},
        FailureCase{"destroy_non_empty",
                    [](Root r) {
                      CORBA::Object_var o = r->resolve(ParseName("a"));
                      CosNaming::NamingContext_var a = CosNaming::NamingContext::_narrow(o);
                      // "a" still holds b.k, so destroy must refuse with NotEmpty.
                      a->destroy();
                    },
                    "NotEmpty"},
        FailureCase{"next_n_zero",
                    [](Root r) {
                      CosNaming::BindingList_var list;
                      CosNaming::BindingIterator_var it;
                      // A count of 0 puts every binding into the iterator, so it is not nil and
                      // next_n can be called on it.
                      r->list(0, list.out(), it.out());
                      it->next_n(0, list.out());
                    },
                    "BAD_PARAM"}),
    [](const auto& info) { return std::string(info.param.label); });

// The source is missing, so the target's parent "fresh" must not be created before that is found.
TEST_F(NamingTest, FailedRenameCreatesNothing) {
  EXPECT_EQ("NotFound(missing_node, nothing)",
            Outcome([&] { root->rename(ParseName("nothing"), ParseName("fresh/x")); }));
  EXPECT_EQ("NotFound(missing_node, fresh)",
            Outcome([&] { CORBA::Object_var o = root->resolve(ParseName("fresh")); }));
}

struct BindOp {
  const char* label;
  std::function<void(Root, const CosNaming::Name&)> op;
  // Whether the leaf must be listed as a context, with a trailing "/".
  bool makesContext;
};

// Test names show the label only.
void PrintTo(const BindOp& c, std::ostream* os) { *os << c.label; }

class IntermediateContexts : public NamingTest, public ::testing::WithParamInterface<BindOp> {};

TEST_P(IntermediateContexts, AreCreatedByEveryBindingOperation) {
  // Every operation binds the root itself as the leaf, a reference that suits both object and
  // context bindings; "p" and "q.kq" do not exist yet.
  GetParam().op(root, ParseName("p/q.kq/leaf.k"));
  CosNaming::NamingContext_var p = Context("p");
  ASSERT_FALSE(CORBA::is_nil(p));
  EXPECT_EQ(std::set<std::string>{"q.kq/"}, Listing(p));
  CosNaming::NamingContext_var q = Context("p/q.kq");
  ASSERT_FALSE(CORBA::is_nil(q));
  EXPECT_EQ(std::set<std::string>{GetParam().makesContext ? "leaf.k/" : "leaf.k"}, Listing(q));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, IntermediateContexts,
    ::testing::Values(
        BindOp{"bind", [](Root r, const CosNaming::Name& n) { r->bind(n, r); }, false},
        BindOp{"rebind", [](Root r, const CosNaming::Name& n) { r->rebind(n, r); }, false},
        BindOp{"bind_context", [](Root r, const CosNaming::Name& n) { r->bind_context(n, r); },
               true},
        BindOp{"rebind_context", [](Root r, const CosNaming::Name& n) { r->rebind_context(n, r); },
               true},
        BindOp{"bind_new_context",
               [](Root r, const CosNaming::Name& n) {
                 CosNaming::NamingContext_var c = r->bind_new_context(n);
               },
               true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(NamingTest, ResolveReturnsTheBoundReferenceAndRebindReplacesIt) {
  // A reference to a server that does not exist: nsserver must store and
  // return it without contacting it.
  CORBA::Object_var elsewhere =
      nstest::TestOrb()->string_to_object("corbaloc:iiop:1.2@127.0.0.1:1/Nobody");
  root->bind(ParseName("far.away"), elsewhere);
  CORBA::Object_var found = root->resolve(ParseName("far.away"));
  EXPECT_TRUE(found->_is_equivalent(elsewhere));

  // rebind replaces the existing object binding instead of raising AlreadyBound.
  root->rebind(ParseName("far.away"), object);
  found = root->resolve(ParseName("far.away"));
  EXPECT_TRUE(found->_is_equivalent(object));
}

TEST_F(NamingTest, NamesAreComparedByteForByte) {
  CosNaming::NamingContext_var ctx = Context("ctx");
  // Names differing only in case or in kind, and UTF-8 bytes, must stay distinct and be listed
  // exactly as bound.
  const char* names[] = {"A",
                         "a",
                         "x",
                         "x.k1",
                         "x.K1",
                         ("Gr\xc3\xbc\xc3\x9f"
                          "e"),
                         "caf\xc3\xa9.\xe4\xb8\xad"};
  for (const char* n : names) ctx->bind(ParseName(n), root);
  EXPECT_EQ(std::set<std::string>(std::begin(names), std::end(names)), Listing(ctx));
  // Unbinding "x.K1" leaves the other six names, "x.k1" among them.
  ctx->unbind(ParseName("x.K1"));
  EXPECT_EQ(6u, Listing(ctx).size());
  EXPECT_EQ(1u, Listing(ctx).count("x.k1"));
}

TEST_F(NamingTest, UnbindRemovesOnlyTheLastComponent) {
  // Only b.k goes; "a" stays as an empty context, and unbinding "a" next removes just its binding.
  root->unbind(ParseName("a/b.k"));
  EXPECT_EQ(std::set<std::string>{}, Listing(CosNaming::NamingContext_var(Context("a"))));
  root->unbind(ParseName("a"));
  EXPECT_EQ((std::set<std::string>{"ctx/", "obj", "TEV/"}), Listing(root));
}

TEST_F(NamingTest, RenameMovesAnObjectAndCreatesTheNewParents) {
  // "c" does not exist yet and is created as the new parent.
  root->rename(ParseName("a/b.k"), ParseName("c/d.kd"));
  EXPECT_EQ("NotFound(missing_node, b.k)",
            Outcome([&] { CORBA::Object_var o = root->resolve(ParseName("a/b.k")); }));
  CORBA::Object_var moved = root->resolve(ParseName("c/d.kd"));
  EXPECT_TRUE(moved->_is_equivalent(object));
}

TEST_F(NamingTest, RenameMovesAContextWithItsContent) {
  // The reference taken before the rename must still be the same context afterwards.
  CosNaming::NamingContext_var a = Context("a");
  root->rename(ParseName("a"), ParseName("ctx/z"));
  CORBA::Object_var z = root->resolve(ParseName("ctx/z"));
  EXPECT_TRUE(z->_is_equivalent(a));
  CORBA::Object_var b = root->resolve(ParseName("ctx/z/b.k"));
  EXPECT_TRUE(b->_is_equivalent(object));
  // "a" is gone from the root, and "z" now appears only inside ctx.
  EXPECT_EQ((std::set<std::string>{"ctx/", "obj", "TEV/"}), Listing(root));
}

TEST_F(NamingTest, NewContextIsUsableAndDestroyEndsIt) {
  CosNaming::NamingContext_var fresh = root->new_context();
  fresh->bind(ParseName("inner"), object);
  // Bound into the graph, it is walked through like any other context.
  root->bind_context(ParseName("linked"), fresh);
  CORBA::Object_var inner = root->resolve(ParseName("linked/inner"));
  EXPECT_TRUE(inner->_is_equivalent(object));

  // destroy requires an empty context, so the binding is removed first.
  fresh->unbind(ParseName("inner"));
  fresh->destroy();
  EXPECT_EQ("OBJECT_NOT_EXIST", Outcome([&] { fresh->bind(ParseName("again"), root); }));
  // _non_existent answers true for the destroyed context while the root lives on.
  EXPECT_TRUE(fresh->_non_existent());
  EXPECT_FALSE(root->_non_existent());
}

TEST_F(NamingTest, ContextOfAnotherServerCannotBeWalkedThrough) {
  nstest::NsServer other;
  CosNaming::NamingContext_var otherRoot = other.Root();
  // The binding itself is in this server, so resolving "remote" alone succeeds.
  root->bind_context(ParseName("remote"), otherRoot);
  CORBA::Object_var found = root->resolve(ParseName("remote"));
  EXPECT_TRUE(found->_is_equivalent(otherRoot));

  try {
    // Walking past "remote" would need the other server, so this one raises CannotProceed with
    // that context and the unresolved "x/y".
    CORBA::Object_var o = root->resolve(ParseName("remote/x/y"));
    FAIL() << "resolve through another server's context succeeded";
  } catch (const NamingContext::CannotProceed& e) {
    EXPECT_EQ("x/y", NameText(e.rest_of_name));
    EXPECT_TRUE(e.cxt->_is_equivalent(otherRoot));
  }
}

TEST_F(NamingTest, ExtendedListingsCarryTypesReferencesAndTimes) {
  // Both extended listings are compared entry by entry at the same index, so they must come in the
  // same order.
  CosNaming::ExtNamingContext_1_1::DetailedBindingList_var detailed = root->list_detailed();
  CosNaming::ExtNamingContext::ExtendedBindingList_var all = root->list_all();
  ASSERT_EQ(4u, detailed->length());  // a, ctx, obj and the factory entry's TEV
  ASSERT_EQ(4u, all->length());
  CosNaming::NamingContext_var ctx = Context("ctx");
  for (CORBA::ULong i = 0; i < detailed->length(); ++i) {
    const auto& d = detailed[i];
    std::string name = NameText(d.binding_name);
    EXPECT_EQ(name, NameText(all[i].binding_name));
    // Every binding must carry a positive timestamp.
    EXPECT_GT(d.timestamp, 0);
    if (name == "obj") {
      ASSERT_EQ(CosNaming::nobject, d.ncOrObj._d());
      EXPECT_TRUE(d.ncOrObj.obj()->_is_equivalent(object));
      EXPECT_EQ(CosNaming::nobject, all[i].binding_type);
    } else if (name == "ctx") {
      ASSERT_EQ(CosNaming::ncontext, d.ncOrObj._d());
      EXPECT_TRUE(d.ncOrObj.nc()->_is_equivalent(ctx));
      EXPECT_EQ(CosNaming::ncontext, all[i].binding_type);
    } else {
      // The two remaining bindings are "a", made by the fixture's bind, and the server's own TEV,
      // both contexts.
      EXPECT_TRUE(name == "a" || name == "TEV") << name;
      EXPECT_EQ(CosNaming::ncontext, d.ncOrObj._d());
    }
  }
}

TEST_F(NamingTest, ConcurrentClientsShareIntermediateContexts) {
  const int kThreads = 4;
  const int kEach = 25;
  std::vector<std::thread> threads;
  // Four threads bind 25 names each under the same missing path, all through one shared root
  // reference.
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        std::string name = "conc/shared/n" + std::to_string(t) + "_" + std::to_string(i);
        // Every thread may try to create "conc" and "shared" at once; the checks below need
        // exactly one of each, holding all 100 names.
        root->bind(ParseName(name), root);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(std::set<std::string>{"shared/"},
            Listing(CosNaming::NamingContext_var(Context("conc"))));
  EXPECT_EQ(static_cast<size_t>(kThreads * kEach),
            Listing(CosNaming::NamingContext_var(Context("conc/shared"))).size());
}

}  // namespace
