// The manager against real name servers: what the naming operations leave
// in the names-object tree, and the object check and replay over it.
#include <gtest/gtest.h>

#include <string>

#include "env.h"
#include "manager_support.h"
#include "nstest/manager_access.h"
#include "nstest/orb.h"
#include "nstest/servers.h"

namespace {

using namespace managertest;

TEST(TreeWithServer, UnregisterOfAMissingNameStillMarksTheTree) {
  nstest::OmniNames server;
  ManagerPtr m(Connect(server));
  ASSERT_TRUE(m->CallRegister(NamePath(), NamePath(u"Name", u""), CORBA::Object::_nil()).ok());
  // Remove it behind the manager's back.
  CosNaming::NamingContext_var root = server.Root();
  root->unbind(nstest::ParseName("Name"));
  EXPECT_EQ(m->CallUnregister(NamePath(), NamePath(u"Name", u"")).code(), NS_ERR_NOT_FOUND);
  NameObjNode* node = NameObjNode::FindPath(ManagerTestAccess::Tree(*m), NamePath(u"Name", u""));
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->m_unregistered);
  EXPECT_TRUE(node->m_replay);
}

TEST(TreeWithServer, RenameMovesARegisteredEntryOnly) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  ASSERT_TRUE(m->CallRegister(NamePath(u"Svc", u""), NamePath(u"A", u"k"), object).ok());
  ASSERT_TRUE(m->CallRename(NamePath(u"Svc", u""), NamePath(u"A", u"k"), NamePath(u"B", u"k")).ok());
  NameObjNode* old = NameObjNode::FindPath(ManagerTestAccess::Tree(*m), NamePath(u"Svc.A", u"k"));
  NameObjNode* moved = NameObjNode::FindPath(ManagerTestAccess::Tree(*m), NamePath(u"Svc.B", u"k"));
  ASSERT_NE(old, nullptr);
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(old->m_unregistered);
  EXPECT_FALSE(moved->m_unregistered);
  EXPECT_TRUE(moved->m_object->_is_equivalent(object));

  // A name this handle never registered is renamed on the server only.
  CosNaming::NamingContext_var root = server.Root();
  CORBA::Object_var foreign = SomeContext(server);
  root->bind(nstest::ParseName("Foreign"), foreign);
  const size_t before = ManagerTestAccess::Tree(*m)->m_children.size();
  ASSERT_TRUE(m->CallRename(NamePath(), NamePath(u"Foreign", u""), NamePath(u"Moved", u"")).ok());
  EXPECT_EQ(ManagerTestAccess::Tree(*m)->m_children.size(), before);
  EXPECT_EQ(NameObjNode::FindPath(ManagerTestAccess::Tree(*m), NamePath(u"Moved", u"")), nullptr);
}

TEST(TreeWithServer, FailedRegistrationStaysRecordedForReplay) {
  nstest::OmniNames server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  // An object bound where a context is needed: the bind cannot succeed.
  CosNaming::NamingContext_var root = server.Root();
  root->bind(nstest::ParseName("Leaf"), object);
  EXPECT_EQ(m->CallRegister(NamePath(), NamePath(u"Leaf.Parent", u""), object).code(),
            NS_ERR_NOT_FOUND);
  NameObjNode* node = NameObjNode::FindPath(ManagerTestAccess::Tree(*m), NamePath(u"Leaf.Parent", u""));
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->m_replay);
}

TEST(TreeWithServer, CheckObjectsFindsMissingAndReappearedNames) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  ASSERT_TRUE(m->CallRegister(NamePath(u"Svc", u""), NamePath(u"Kept", u"k"), object).ok());
  ASSERT_TRUE(m->CallRegister(NamePath(u"Svc", u""), NamePath(u"Dropped", u""), object).ok());
  ASSERT_TRUE(m->CallUnregister(NamePath(u"Svc", u""), NamePath(u"Dropped", u"")).ok());
  EXPECT_TRUE(ManagerTestAccess::CheckAllObjects(*m).ok());

  // A name unregistered through the handle but bound again elsewhere.
  CosNaming::NamingContext_var root = server.Root();
  root->bind(nstest::ParseName("Svc/Dropped"), object);
  EXPECT_FALSE(ManagerTestAccess::CheckAllObjects(*m).ok());
  root->unbind(nstest::ParseName("Svc/Dropped"));
  EXPECT_TRUE(ManagerTestAccess::CheckAllObjects(*m).ok());

  // A registered name that the server lost.
  root->unbind(nstest::ParseName("Svc/Kept.k"));
  EXPECT_FALSE(ManagerTestAccess::CheckAllObjects(*m).ok());
  EXPECT_TRUE(ManagerTestAccess::ReregisterAll(*m).ok());
  EXPECT_TRUE(ManagerTestAccess::CheckAllObjects(*m).ok());
}

// The object check looks at the object binding itself: contexts left in
// place do not hide a missing object, and the replay puts it back.
TEST(TreeWithServer, ObjectCheckSeesAMissingObjectBinding) {
  nstest::OmniNames server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  ASSERT_TRUE(m->CallRegister(NamePath(), NamePath(u"Kept.Svc", u"k"), object).ok());
  ASSERT_TRUE(ManagerTestAccess::CheckAllObjects(*m).ok());
  // Unbind the object only: the path and process-id contexts stay.
  CosNaming::NamingContext_var root = server.Root();
  const std::string pid = std::to_string(CSIProcess::GetCurrentProcessID());
  const std::string node = SEnv::NodeAuthId().toUtf8();
  root->unbind(nstest::ParseName("Kept/Svc.k/" + pid + "/" + node));
  EXPECT_FALSE(ManagerTestAccess::CheckAllObjects(*m).ok());
  EXPECT_TRUE(ManagerTestAccess::ReregisterAll(*m).ok());
  EXPECT_TRUE(ManagerTestAccess::CheckAllObjects(*m).ok());
}

}  // namespace
