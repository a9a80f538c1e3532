// The manager against real name servers: what the naming operations leave
// in the names-object tree, and the object check and replay over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "env.h"
#include "manager_support.h"
#include "nstest/manager_access.h"
#include "nstest/orb.h"
#include "nstest/servers.h"

namespace {

using namespace managertest;

// The tree's entries as "Name/Other.kind=state", parents first.
std::vector<std::string> Entries(CNSClientManager& m) {
  std::vector<std::string> out;
  for (const NamesEntry& e : ManagerTestAccess::Entries(m)) {
    std::string text;
    for (CORBA::ULong i = 0; i < e.name.length(); ++i) {
      if (i != 0) text += "/";
      text += e.name[i].id.in();
      if (e.name[i].kind.in()[0] != '\0') text += std::string(".") + e.name[i].kind.in();
    }
    static const char* const kStates[] = {"path", "pending", "registered", "withdrawing"};
    out.push_back(text + "=" + kStates[static_cast<int>(e.state)]);
  }
  return out;
}

using Names = std::vector<std::string>;

TEST(TreeWithServer, AWithdrawalThatFindsNothingBoundIsDone) {
  nstest::OmniNames server;
  ManagerPtr m(Connect(server));
  ASSERT_TRUE(m->CallRegister(NamePath(), NamePath(u"Name", u""), CORBA::Object::_nil()).ok());
  EXPECT_EQ(Entries(*m), Names{"Name=registered"});
  // Remove it behind the manager's back: the unregistration still reports
  // the server's answer, and nothing is left to withdraw.
  CosNaming::NamingContext_var root = server.Root();
  root->unbind(nstest::ParseName("Name"));
  EXPECT_EQ(m->CallUnregister(NamePath(), NamePath(u"Name", u"")).code(), NS_ERR_NOT_FOUND);
  EXPECT_EQ(Entries(*m), Names{});
  EXPECT_EQ(ManagerTestAccess::TreeNodes(*m), 0u);
}

TEST(TreeWithServer, RenameMovesTheHandlesEntriesOnly) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  ASSERT_TRUE(m->CallRegister(NamePath(u"Svc", u""), NamePath(u"A", u"k"), object).ok());
  ASSERT_TRUE(
      m->CallRename(NamePath(u"Svc", u""), NamePath(u"A", u"k"), NamePath(u"B", u"k")).ok());
  EXPECT_EQ(Entries(*m), Names{"Svc/B.k=registered"});
  ASSERT_EQ(ManagerTestAccess::Entries(*m).size(), 1u);
  EXPECT_TRUE(ManagerTestAccess::Entries(*m)[0].object->_is_equivalent(object));

  // A name this handle never registered is renamed on the server only.
  CosNaming::NamingContext_var root = server.Root();
  CORBA::Object_var foreign = SomeContext(server);
  root->bind(nstest::ParseName("Foreign"), foreign);
  ASSERT_TRUE(m->CallRename(NamePath(), NamePath(u"Foreign", u""), NamePath(u"Moved", u"")).ok());
  EXPECT_EQ(Entries(*m), Names{"Svc/B.k=registered"});
}

TEST(TreeWithServer, ARefusedRegistrationIsNotRecorded) {
  nstest::OmniNames server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  // An object bound where a context is needed: the bind cannot succeed.
  CosNaming::NamingContext_var root = server.Root();
  root->bind(nstest::ParseName("Leaf"), object);
  EXPECT_EQ(m->CallRegister(NamePath(), NamePath(u"Leaf.Parent", u""), object).code(),
            NS_ERR_NOT_FOUND);
  EXPECT_EQ(Entries(*m), Names{});
  // A second registration of the same name by the same process is refused
  // and keeps the first one.
  ASSERT_TRUE(m->CallRegister(NamePath(), NamePath(u"Once", u""), object).ok());
  EXPECT_EQ(m->CallRegister(NamePath(), NamePath(u"Once", u""), object).code(),
            NS_ERR_ALREADY_BOUND);
  EXPECT_EQ(Entries(*m), Names{"Once=registered"});
}

TEST(TreeWithServer, CheckObjectsFindsMissingNamesAndLeavesOthersAlone) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  ASSERT_TRUE(m->CallRegister(NamePath(u"Svc", u""), NamePath(u"Kept", u"k"), object).ok());
  ASSERT_TRUE(m->CallRegister(NamePath(u"Svc", u""), NamePath(u"Dropped", u""), object).ok());
  ASSERT_TRUE(m->CallUnregister(NamePath(u"Svc", u""), NamePath(u"Dropped", u"")).ok());
  EXPECT_TRUE(ManagerTestAccess::CheckAllObjects(*m).ok());

  // A withdrawn name that another client binds again is that client's.
  CosNaming::NamingContext_var root = server.Root();
  root->bind(nstest::ParseName("Svc/Dropped"), object);
  EXPECT_TRUE(ManagerTestAccess::CheckAllObjects(*m).ok());

  // A registered name that the server lost.
  root->unbind(nstest::ParseName("Svc/Kept.k"));
  EXPECT_FALSE(ManagerTestAccess::CheckAllObjects(*m).ok());
  EXPECT_TRUE(ManagerTestAccess::ReregisterAll(*m).ok());
  EXPECT_TRUE(ManagerTestAccess::CheckAllObjects(*m).ok());
  EXPECT_NO_THROW(CORBA::Object_var back = root->resolve(nstest::ParseName("Svc/Dropped")));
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
