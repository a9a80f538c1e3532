// Listing a context's children in batches through the manager.
#include <gtest/gtest.h>

#include <string>

#include "manager_support.h"
#include "nstest/orb.h"
#include "nstest/servers.h"

namespace {

using namespace managertest;

// The first call starts the listing and returns up to 10 bindings, plus an iterator when more
// remain. Each later call passes that iterator back and gets the next batch, and an empty batch
// ends the loop. Here 25 children come back as 10, 10, 5 and then 0.
TEST(ListNextNChildren, ListsAContextInBatches) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CosNaming::NamingContext_var root = server.Root();
  for (int i = 0; i < 25; ++i) {
    CosNaming::NamingContext_var child =
        root->bind_new_context(nstest::ParseName("Many/C" + std::to_string(i)));
  }
  // The path "Many" with an empty kind names the context that holds the 25 children bound above.
  CORBA::Object_var many = m->Resolve(NamePath(u"Many", u""));
  ASSERT_FALSE(CORBA::is_nil(many));

  CosNaming::BindingIterator_var iterator;
  CosNaming::BindingList_var batch;
  ASSERT_TRUE(m->List_Next_N_Children(CORBA::Object::_duplicate(many), 10, batch.out(), iterator));
  size_t total = batch->length();
  EXPECT_EQ(total, 10u);
  ASSERT_FALSE(CORBA::is_nil(iterator));
  for (;;) {
    ASSERT_TRUE(
        m->List_Next_N_Children(CORBA::Object::_duplicate(many), 10, batch.out(), iterator));
    if (batch->length() == 0) break;
    total += batch->length();
  }
  EXPECT_EQ(total, 25u);
  // The iterator lives on the server, so it is destroyed explicitly once the listing has ended.
  iterator->destroy();

  // Everything fits: no iterator.
  CosNaming::BindingIterator_var none;
  ASSERT_TRUE(m->List_Next_N_Children(CORBA::Object::_duplicate(many), 100, batch.out(), none));
  EXPECT_EQ(batch->length(), 25u);
  EXPECT_TRUE(CORBA::is_nil(none));

  // A nil context cannot be listed.
  CosNaming::BindingIterator_var unused;
  // The nil context is refused before any listing starts, and the reason is left in the error
  // record.
  EXPECT_FALSE(m->List_Next_N_Children(CORBA::Object::_nil(), 10, batch.out(), unused));
  EXPECT_EQ(m->GetLastErrorCode(), NS_ERR_CANNOT_PROCEED);
}

}  // namespace
