// Managers for the manager tests.
#include "manager_support.h"

#include <gtest/gtest.h>

#include <string>

#include "nstest/orb.h"

namespace managertest {

CNSClientManager* Connect(const nstest::NameServer& server) {
  auto* manager = new CNSClientManager(CORBA::ORB::_duplicate(nstest::TestOrb()), false);
  const std::string key = "iiop://127.0.0.1:" + std::to_string(server.port()) + "/NameService";
  EXPECT_TRUE(manager->CallConnect(SWCharString::fromUtf8(key).c_str()).ok());
  return manager;
}

// The new context comes from the server's own root, so it is a real object the manager can bind
// and later resolve.
CORBA::Object_ptr SomeContext(const nstest::NameServer& server) {
  CosNaming::NamingContext_var root = server.Root();
  return root->new_context();
}

}  // namespace managertest
