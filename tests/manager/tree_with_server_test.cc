// The manager against real name servers: what the naming operations leave
// in the names-object tree, and the object check and replay over it.
#include <gtest/gtest.h>

#include <string>

#include "env.h"
#include "manager_support.h"
#include "nstest/orb.h"
#include "nstest/servers.h"

namespace {

using namespace managertest;

TEST(TreeWithServer, UnregisterOfAMissingNameStillMarksTheTree) {
  nstest::OmniNames server;
  ManagerPtr m(Connect(server));
  ASSERT_TRUE(m->Register(NamePath(), NamePath(u"Name", u""), CORBA::Object::_nil(), true));
  // Remove it behind the manager's back.
  CosNaming::NamingContext_var root = server.Root();
  root->unbind(nstest::ParseName("Name"));
  EXPECT_FALSE(m->Unregister(NamePath(), NamePath(u"Name", u"")));
  EXPECT_EQ(m->GetLastErrorCode(), NS_ERR_NOT_FOUND);
  NameObjNode* node = NameObjNode::FindPath(m->m_namesObjTree, NamePath(u"Name", u""));
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->m_unregistered);
  EXPECT_TRUE(node->m_replay);
}

TEST(TreeWithServer, RenameMovesARegisteredEntryOnly) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  ASSERT_TRUE(m->Register(NamePath(u"Svc", u""), NamePath(u"A", u"k"), object, false));
  ASSERT_TRUE(m->Rename(NamePath(u"Svc", u""), NamePath(u"A", u"k"), NamePath(u"B", u"k")));
  NameObjNode* old = NameObjNode::FindPath(m->m_namesObjTree, NamePath(u"Svc.A", u"k"));
  NameObjNode* moved = NameObjNode::FindPath(m->m_namesObjTree, NamePath(u"Svc.B", u"k"));
  ASSERT_NE(old, nullptr);
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(old->m_unregistered);
  EXPECT_FALSE(moved->m_unregistered);
  EXPECT_TRUE(moved->m_object->_is_equivalent(object));

  // A name this handle never registered is renamed on the server only.
  CosNaming::NamingContext_var root = server.Root();
  CORBA::Object_var foreign = SomeContext(server);
  root->bind(nstest::ParseName("Foreign"), foreign);
  const size_t before = m->m_namesObjTree->m_children.size();
  ASSERT_TRUE(m->Rename(NamePath(), NamePath(u"Foreign", u""), NamePath(u"Moved", u"")));
  EXPECT_EQ(m->m_namesObjTree->m_children.size(), before);
  EXPECT_EQ(NameObjNode::FindPath(m->m_namesObjTree, NamePath(u"Moved", u"")), nullptr);
}

TEST(TreeWithServer, FailedRegistrationStaysRecordedForReplay) {
  nstest::OmniNames server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  // An object bound where a context is needed: the bind cannot succeed.
  CosNaming::NamingContext_var root = server.Root();
  root->bind(nstest::ParseName("Leaf"), object);
  EXPECT_FALSE(m->Register(NamePath(), NamePath(u"Leaf.Parent", u""), object, false));
  EXPECT_EQ(m->GetLastErrorCode(), NS_ERR_NOT_FOUND);
  NameObjNode* node = NameObjNode::FindPath(m->m_namesObjTree, NamePath(u"Leaf.Parent", u""));
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->m_replay);
}

TEST(TreeWithServer, CheckObjectsFindsMissingAndReappearedNames) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  ASSERT_TRUE(m->Register(NamePath(u"Svc", u""), NamePath(u"Kept", u"k"), object, false));
  ASSERT_TRUE(m->Register(NamePath(u"Svc", u""), NamePath(u"Dropped", u""), object, false));
  ASSERT_TRUE(m->Unregister(NamePath(u"Svc", u""), NamePath(u"Dropped", u"")));
  EXPECT_TRUE(m->CheckAllObjects());

  // A name unregistered through the handle but bound again elsewhere.
  CosNaming::NamingContext_var root = server.Root();
  root->bind(nstest::ParseName("Svc/Dropped"), object);
  EXPECT_FALSE(m->CheckAllObjects());
  root->unbind(nstest::ParseName("Svc/Dropped"));
  EXPECT_TRUE(m->CheckAllObjects());

  // A registered name that the server lost.
  root->unbind(nstest::ParseName("Svc/Kept.k"));
  EXPECT_FALSE(m->CheckAllObjects());
  EXPECT_TRUE(m->ReregisterAll());
  EXPECT_TRUE(m->CheckAllObjects());
}

// The object check looks at the object binding itself: contexts left in
// place do not hide a missing object, and the replay puts it back.
TEST(TreeWithServer, ObjectCheckSeesAMissingObjectBinding) {
  nstest::OmniNames server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  ASSERT_TRUE(m->Register(NamePath(), NamePath(u"Kept.Svc", u"k"), object, false));
  ASSERT_TRUE(m->CheckAllObjects());
  // Unbind the object only: the path and process-id contexts stay.
  CosNaming::NamingContext_var root = server.Root();
  const std::string pid = std::to_string(CSIProcess::GetCurrentProcessID());
  const std::string node = SEnv::NodeAuthId().toUtf8();
  root->unbind(nstest::ParseName("Kept/Svc.k/" + pid + "/" + node));
  EXPECT_FALSE(m->CheckAllObjects());
  EXPECT_TRUE(m->ReregisterAll());
  EXPECT_TRUE(m->CheckAllObjects());
}

}  // namespace
