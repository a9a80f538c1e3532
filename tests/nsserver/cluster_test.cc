// The factory entries that nsserver binds below the server-ID path: its
// own, and one per cluster member, so that every member lists the whole
// cluster under the names the library's connection check parses.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "corbaext.h"
#include "factorymgr.h"
#include "implserv.hh"
#include "nstest/harness.h"
#include "serverid.h"

namespace {

using nstest::ParseName;

// The context of the registrations: the server-ID path's names as written.
CosNaming::Name RegistryPath() {
  STEVServerIDString path = STEVServerIDString::ForServerKind(TEV_ZEZServer);
  CosNaming::Name name;
  name.length(static_cast<CORBA::ULong>(path.getNNames()));
  for (CORBA::ULong i = 0; i < name.length(); ++i) name[i].id = path.getNameAt(i).toUtf8().c_str();
  return name;
}

// id -> object of every binding of the registry context, checking kinds.
std::map<std::string, CORBA::Object_var> Entries(nstest::NameServer& server) {
  CosNaming::NamingContext_var root = server.Root();
  CORBA::Object_var obj = root->resolve(RegistryPath());
  CosNaming::NamingContext_var registry = CosNaming::NamingContext::_narrow(obj);
  CosNaming::BindingList_var list;
  CosNaming::BindingIterator_var it;
  registry->list(100, list.out(), it.out());
  std::map<std::string, CORBA::Object_var> entries;
  const std::string kind = SWCharString(TEV_ZEZServer).toUtf8();
  for (CORBA::ULong i = 0; i < list->length(); ++i) {
    const CosNaming::NameComponent& c = list[i].binding_name[0];
    EXPECT_EQ(CosNaming::nobject, list[i].binding_type);
    EXPECT_EQ(kind, c.kind.in());
    entries[c.id.in()] = registry->resolve(list[i].binding_name);
  }
  return entries;
}

// The machine name that the library reads out of a registration found at
// the registry path with this id.
std::string MachineNameOf(const std::string& id) {
  STEVServerIDString found(STEVServerIDString::ForServerKind(TEV_ZEZServer).text() +
                           SWCharString(u".") + SWCharString::fromUtf8(id));
  SWCharString machine;
  SIDPosition position;
  EXPECT_TRUE(found.getMachineName(machine, position));
  return machine.toUtf8();
}

TEST(FactoryEntries, StandaloneServerRegistersItselfByHostAndPort) {
  nstest::NsServer server;
  auto entries = Entries(server);
  ASSERT_EQ(1u, entries.size());
  const std::string& id = entries.begin()->first;
  // Dots of the host are escaped, so the id stays one name of the path.
  EXPECT_EQ("127\\.0\\.0\\.1:" + std::to_string(server.port()), id);
  EXPECT_EQ(server.MachineName(), MachineNameOf(id));
  ImplServ::TEVSFactory_var factory = ImplServ::TEVSFactory::_narrow(entries.begin()->second);
  EXPECT_FALSE(CORBA::is_nil(factory));
}

TEST(FactoryEntries, EveryClusterMemberListsTheWholeCluster) {
  auto cluster = nstest::StartNsCluster("c", 3);
  std::map<std::string, int> expected;  // entry id -> member index
  for (size_t i = 0; i < cluster.size(); ++i) {
    expected[STEVServerIDString::RegistrationName(u"c", u"127.0.0.1", cluster[i]->port())
                 .toUtf8()] = static_cast<int>(i);
    // A marker in each member's root tells the members apart below.
    CosNaming::NamingContext_var root = cluster[i]->Root();
    root->bind(ParseName("member" + std::to_string(i)), root);
  }
  CORBA::WString_var type = ToCorbaWString(TEV_NameService);

  for (auto& member : cluster) {
    SCOPED_TRACE("listed by " + member->MachineName());
    auto entries = Entries(*member);
    ASSERT_EQ(expected.size(), entries.size());
    for (auto& [id, obj] : entries) {
      ASSERT_EQ(1u, expected.count(id)) << id;
      const int index = expected[id];
      EXPECT_EQ("127.0.0.1:" + std::to_string(cluster[index]->port()), MachineNameOf(id));
      // The entry reaches that member's factory and through it its root.
      ImplServ::TEVSFactory_var factory = ImplServ::TEVSFactory::_narrow(obj);
      ASSERT_FALSE(CORBA::is_nil(factory)) << id;
      CORBA::Object_var service = factory->newService(type, L"");
      CosNaming::NamingContext_var root = CosNaming::NamingContext::_narrow(service);
      EXPECT_NO_THROW(CORBA::Object_var(root->resolve(ParseName("member" + std::to_string(index)))))
          << id;
    }
  }
}

TEST(FactoryEntries, AMemberThatIsDownIsStillListed) {
  auto cluster = nstest::StartNsCluster("down", 2);
  cluster[1]->Kill();
  EXPECT_EQ(2u, Entries(*cluster[0]).size());
}

}  // namespace
