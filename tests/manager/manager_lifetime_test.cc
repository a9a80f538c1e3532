// A manager's lifetime: references, the background thread's own reference
// until Term, and Term twice.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "manager_support.h"

namespace {

using namespace managertest;

// A manager whose destruction can be observed.
class ObservedManager : public CNSClientManager {
 public:
  explicit ObservedManager(bool* destroyed)
      : CNSClientManager(Orb(), false), m_destroyed(destroyed) {}
  ~ObservedManager() override { *m_destroyed = true; }

 private:
  bool* m_destroyed;
};

TEST_F(ManagerFixture, TermTwiceAndThenDestruction) {
  EXPECT_TRUE(manager->Term());
  EXPECT_EQ(manager->m_namesObjTree, nullptr);
  EXPECT_TRUE(manager->Term());
}

TEST(ManagerLifetime, DestroyedExactlyWhenTheLastReferenceGoes) {
  bool destroyed = false;
  CNSClientManager* m = new ObservedManager(&destroyed);
  EXPECT_EQ(m->addRef(), 2);
  EXPECT_EQ(m->release(), 1);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(m->release(), 0);
  EXPECT_TRUE(destroyed);
}

TEST(ManagerLifetime, ARunningThreadKeepsTheManagerUntilTerm) {
  bool destroyed = false;
  CNSClientManager* m = new ObservedManager(&destroyed);
  // Start a thread by hand as Init would with the flag set.
  m->m_startThread = true;
  m->Init();
  ASSERT_TRUE(m->HasThread());
  EXPECT_EQ(m->release(), 1);  // the thread's reference remains
  EXPECT_FALSE(destroyed);
  m->addRef();
  // Term stops the thread at once, well within its interval of a minute.
  std::future<bool> term = std::async(std::launch::async, [m] { return m->Term(); });
  ASSERT_EQ(term.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "Term waited for the thread's sleep";
  EXPECT_TRUE(term.get());
  EXPECT_FALSE(m->HasThread());
  EXPECT_EQ(m->release(), 0);
  EXPECT_TRUE(destroyed);
}

}  // namespace
