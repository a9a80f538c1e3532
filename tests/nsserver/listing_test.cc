// Listing a context in batches: list with a count, the binding iterator's
// next_n and next_one, destroy, and the cap on live iterators.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "nstest/harness.h"

namespace {

using nstest::NameText;
using nstest::ParseName;

// A context "many" with 25 objects n00..n24.
class ListingTest : public ::testing::Test {
 protected:
  // Builds the fixture before each test: extraArgs reach the server's command line through
  // Options, the first bind of "many/n00" creates context "many" on the way, and name + 5 skips
  // "many/", so expected holds "n00" to "n24".
  explicit ListingTest(std::vector<std::string> extraArgs = {}) : server(Options(extraArgs)) {
    root = server.Root();
    for (int i = 0; i < 25; ++i) {
      char name[16];
      // %02d keeps every name the same length, so i = 7 gives "many/n07" and the set's string
      // order matches the numeric order.
      std::snprintf(name, sizeof name, "many/n%02d", i);
      root->bind(ParseName(name), root);
      expected.insert(name + 5);
    }
    CORBA::Object_var obj = root->resolve(ParseName("many"));
    many = CosNaming::NamingContext::_narrow(obj);
  }

  // Static because it runs in the member initializer list, before server exists.
  static nstest::NsServer::Options Options(std::vector<std::string> extraArgs) {
    nstest::NsServer::Options o;
    o.extraArgs = std::move(extraArgs);
    return o;
  }

  // Every entry must be an object binding, and insert's false second marks a name already seen in
  // an earlier batch of the same listing.
  static void Collect(const CosNaming::BindingList& list, std::set<std::string>& into) {
    for (CORBA::ULong i = 0; i < list.length(); ++i) {
      EXPECT_EQ(CosNaming::nobject, list[i].binding_type);
      EXPECT_TRUE(into.insert(NameText(list[i].binding_name)).second) << "listed twice";
    }
  }

  nstest::NsServer server;
  CosNaming::NamingContext_var root;
  CosNaming::NamingContext_var many;
  std::set<std::string> expected;
};

TEST_F(ListingTest, ListOfTenThenNextNOfTen) {
  CosNaming::BindingList_var list;
  CosNaming::BindingIterator_var it;
  // With 25 bindings and a count of 10, the list carries 10 and the iterator must hold the other
  // 15.
  many->list(10, list.out(), it.out());
  ASSERT_EQ(10u, list->length());
  ASSERT_FALSE(CORBA::is_nil(it));
  std::set<std::string> seen;
  Collect(list.in(), seen);

  std::vector<CORBA::ULong> batches;
  // next_n returns false once nothing is left, so the batches are 10 and 5, and the last, false
  // call leaves an empty list, which the next line checks.
  while (it->next_n(10, list.out())) {
    batches.push_back(list->length());
    Collect(list.in(), seen);
  }
  EXPECT_EQ(0u, list->length());
  EXPECT_EQ((std::vector<CORBA::ULong>{10, 5}), batches);
  EXPECT_EQ(expected, seen);
  it->destroy();
}

TEST_F(ListingTest, NoIteratorWhenEverythingFits) {
  // 25 is exactly the number of bindings; at that count or above no iterator is made.
  for (CORBA::ULong count : {25u, 26u, 1000u}) {
    CosNaming::BindingList_var list;
    CosNaming::BindingIterator_var it;
    many->list(count, list.out(), it.out());
    EXPECT_EQ(25u, list->length()) << count;
    EXPECT_TRUE(CORBA::is_nil(it)) << count;
  }
}

TEST_F(ListingTest, ListOfZeroHandsEverythingToTheIterator) {
  CosNaming::BindingList_var list;
  CosNaming::BindingIterator_var it;
  many->list(0, list.out(), it.out());
  EXPECT_EQ(0u, list->length());
  ASSERT_FALSE(CORBA::is_nil(it));
  std::set<std::string> seen;
  CosNaming::Binding_var b;
  // next_one hands out one binding per call until it returns false.
  while (it->next_one(b.out())) {
    EXPECT_TRUE(seen.insert(NameText(b->binding_name)).second);
  }
  EXPECT_EQ(expected, seen);
  it->destroy();
}

TEST_F(ListingTest, IteratorIsASnapshot) {
  CosNaming::BindingList_var list;
  CosNaming::BindingIterator_var it;
  many->list(0, list.out(), it.out());
  // These changes come after list, so the iterator must still hand out n24 and never "late".
  many->unbind(ParseName("n24"));
  many->bind(ParseName("late"), root);
  ASSERT_TRUE(it->next_n(100, list.out()));
  std::set<std::string> seen;
  Collect(list.in(), seen);
  EXPECT_EQ(expected, seen);
}

TEST_F(ListingTest, DestroyedIteratorIsGone) {
  CosNaming::BindingList_var list;
  CosNaming::BindingIterator_var it;
  many->list(10, list.out(), it.out());
  it->destroy();
  // After destroy, both next_n and a second destroy reach an object that no longer exists.
  EXPECT_THROW(it->next_n(10, list.out()), CORBA::OBJECT_NOT_EXIST);
  EXPECT_THROW(it->destroy(), CORBA::OBJECT_NOT_EXIST);
}

class IteratorCap : public ListingTest {
 protected:
  // The server keeps at most two live iterators.
  IteratorCap() : ListingTest({"--max-iterators", "2"}) {}
};

TEST_F(IteratorCap, OldestIteratorIsDroppedBeyondTheCap) {
  CosNaming::BindingList_var list;
  CosNaming::BindingIterator_var first, second, third;
  many->list(1, list.out(), first.out());
  many->list(1, list.out(), second.out());
  // Using first makes second the least recently used, so making third drops second, not first.
  ASSERT_TRUE(first->next_n(1, list.out()));  // first is now the most recently used
  many->list(1, list.out(), third.out());
  EXPECT_TRUE(first->next_n(1, list.out()));
  EXPECT_THROW(second->next_n(1, list.out()), CORBA::OBJECT_NOT_EXIST);
  EXPECT_TRUE(third->next_n(1, list.out()));
}

}  // namespace
