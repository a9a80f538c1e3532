// Managers for the manager tests: created over the test ORB, connected to
// a test name server or not at all, and released when the test ends.
#ifndef NSCLIENT_TESTS_MANAGER_SUPPORT_H
#define NSCLIENT_TESTS_MANAGER_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>

#include "manager.h"
#include "nstest/servers.h"

namespace managertest {

struct Released {
  void operator()(CNSClientManager* m) const { m->release(); }
};
// Holds the test's reference to a manager.
using ManagerPtr = std::unique_ptr<CNSClientManager, Released>;

// A duplicate of the test ORB for a new manager (which takes it over).
CORBA::ORB_ptr Orb();

// A manager without background thread, connected to `server` by its root
// context's IIOP address (an expectation fails when it cannot connect).
CNSClientManager* Connect(const nstest::NameServer& server);

// A new naming context of `server`, as an object to register.
CORBA::Object_ptr SomeContext(const nstest::NameServer& server);

// A manager without thread or connection, released at the end of the test.
struct ManagerFixture : ::testing::Test {
  CNSClientManager* manager = new CNSClientManager(Orb(), false);
  ~ManagerFixture() override { manager->release(); }
};

}  // namespace managertest

#endif
