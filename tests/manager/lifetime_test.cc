// The lifetime of a manager: references, the background thread's own
// reference, Term, and the server key a handle keeps.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "manager.h"
#include "nstest/manager_access.h"
#include "nstest/orb.h"
#include "nstest/servers.h"

namespace {

// A manager whose destruction can be observed.
class ObservedManager : public CNSClientManager {
 public:
  ObservedManager(bool* destroyed, bool startThread)
      : CNSClientManager(CORBA::ORB::_duplicate(nstest::TestOrb()), startThread),
        m_destroyed(destroyed) {}
  ~ObservedManager() override { *m_destroyed = true; }

 private:
  bool* m_destroyed;
};

TEST(ManagerLifetime, DestroyedExactlyWhenTheLastReferenceGoes) {
  bool destroyed = false;
  CNSClientManager* m = new ObservedManager(&destroyed, false);
  EXPECT_EQ(m->addRef(), 2);
  EXPECT_EQ(m->release(), 1);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(m->release(), 0);
  EXPECT_TRUE(destroyed);
}

TEST(ManagerLifetime, ARunningThreadKeepsTheManagerUntilTerm) {
  bool destroyed = false;
  CNSClientManager* m = new ObservedManager(&destroyed, true);
  ASSERT_TRUE(m->HasThread());
  EXPECT_EQ(m->release(), 1);  // the thread's reference remains
  EXPECT_FALSE(destroyed);
  m->addRef();
  // Term stops the thread at once, well within its interval of a minute.
  std::future<void> term = std::async(std::launch::async, [m] { m->Term(); });
  ASSERT_EQ(term.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "Term waited for the thread's sleep";
  EXPECT_FALSE(m->HasThread());
  EXPECT_TRUE(ManagerTestAccess::Entries(*m).empty());
  m->Term();  // twice is harmless
  EXPECT_EQ(m->release(), 0);
  EXPECT_TRUE(destroyed);
}

// A handle whose key named no server has no target: its operations fail
// with code 45 and record nothing, and it never connects anywhere.
TEST(ManagerLifetime, OperationsWithoutATargetFailWithCode45AndRecordNothing) {
  bool destroyed = false;
  CNSClientManager* m = new ObservedManager(&destroyed, false);
  EXPECT_EQ(m->CallConnect(u"zez:").code(), NS_ERR_INVALID_NAME);
  const NamePath path(u"a.b", u"k");
  EXPECT_EQ(m->CallRegister(NamePath(), path, CORBA::Object::_nil()).code(), NS_ERR_NOT_CONNECTED);
  EXPECT_EQ(m->CallUnregister(NamePath(), path).code(), NS_ERR_NOT_CONNECTED);
  EXPECT_EQ(m->CallRename(NamePath(), path, NamePath(u"c", u"")).code(), NS_ERR_NOT_CONNECTED);
  EXPECT_TRUE(ManagerTestAccess::Entries(*m).empty());
  m->release();
}

TEST(ManagerLifetime, ANewKeyIsNormalised) {
  bool destroyed = false;
  CNSClientManager* m = new ObservedManager(&destroyed, false);
  // localhost canonicalises to a name that resolves; the port is kept.
  // Nothing listens on the port, so the connection fails.
  const std::string port = ":" + std::to_string(nstest::FreeLoopbackPort());
  EXPECT_FALSE(m->CallConnect(SWCharString::fromUtf8("localhost" + port).c_str()).ok());
  EXPECT_EQ(ManagerTestAccess::KeyType(*m), uint32_t{NSKEY_SERVER});
  const SWCharString key = ManagerTestAccess::ServerKey(*m);
  EXPECT_TRUE(key.length() > port.size());
  EXPECT_EQ(key.right(port.size()), SWCharString::fromUtf8(port));
  m->release();
}

}  // namespace
