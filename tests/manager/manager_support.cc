// Managers for the manager tests.
#include "manager_support.h"

#include <string>

#include "nstest/orb.h"

namespace managertest {

CORBA::ORB_ptr Orb() { return CORBA::ORB::_duplicate(nstest::TestOrb()); }

CNSClientManager* Connect(const nstest::NameServer& server) {
  auto* manager = new CNSClientManager(Orb(), false);
  const std::string key = "iiop://127.0.0.1:" + std::to_string(server.port()) + "/NameService";
  EXPECT_TRUE(manager->DoConnection(SWCharString::fromUtf8(key).c_str()));
  return manager;
}

CORBA::Object_ptr SomeContext(const nstest::NameServer& server) {
  CosNaming::NamingContext_var root = server.Root();
  return root->new_context();
}

}  // namespace managertest
