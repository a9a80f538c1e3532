// Managers for the manager tests: created over the test ORB, connected to
// a test name server, and released when the test ends.
#ifndef NSCLIENT_TESTS_MANAGER_SUPPORT_H
#define NSCLIENT_TESTS_MANAGER_SUPPORT_H

#include <memory>

#include "manager.h"
#include "nstest/servers.h"

namespace managertest {

struct Released {
  void operator()(CNSClientManager* m) const { m->release(); }
};
// Holds the test's reference to a manager.
using ManagerPtr = std::unique_ptr<CNSClientManager, Released>;

// A manager without background thread, connected to `server` by its root
// context's IIOP address (an expectation fails when it cannot connect).
CNSClientManager* Connect(const nstest::NameServer& server);

// A new naming context of `server`, as an object to register.
CORBA::Object_ptr SomeContext(const nstest::NameServer& server);

}  // namespace managertest

#endif
