// The background thread against a real name server: it notices a server
// that restarted empty and registers everything again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "client_thread.h"
#include "env.h"
#include "manager_support.h"
#include "nstest/orb.h"
#include "nstest/servers.h"
#include "nstest/wait.h"
#include "settings.h"
#include "trace.h"

namespace {

using namespace managertest;

// The background thread notices a name server that restarted and lost
// every binding, and registers everything again within one interval.
TEST(BackgroundThread, ReplaysAfterARestart) {
  nstest::NsServer server;
  ManagerPtr m(Connect(server));
  CORBA::Object_var object = SomeContext(server);
  ASSERT_TRUE(m->CallRegister(NamePath(u"Svc", u""), NamePath(u"A", u"k"), object).ok());
  ASSERT_TRUE(m->CallRegister(NamePath(u"Svc", u""), NamePath(u"B", u""), CORBA::Object::_nil()).ok());

  std::atomic<int> replays{0};
  SetTraceSink([&](const TraceRecord& r) {
    if (r.message == "CNSClientThread::Cycle(): a registration is missing; reregister all.")
      ++replays;
  });
  ClientSettings settings;
  settings.checkIntervalMs = 50;
  settings.probeIntervalMs = 0;  // the regular check alone
  auto thread = std::make_shared<CNSClientManager::CNSClientThread>(m.get(), settings);
  thread->start();

  server.Kill();
  server.Start();
  const std::string bound = "Svc/A.k/" + std::to_string(CSIProcess::GetCurrentProcessID());
  auto isBound = [&] {
    try {
      CosNaming::NamingContext_var root = server.Root();
      CORBA::Object_var a = root->resolve(nstest::ParseName(bound + "/" + SEnv::NodeAuthId().toUtf8()));
      CORBA::Object_var b = root->resolve(nstest::ParseName("Svc/B"));
      return true;
    } catch (const CORBA::Exception&) {
      return false;
    }
  };
  nstest::WaitFor(isBound, std::chrono::seconds(60), std::chrono::milliseconds(20));
  thread->stop();
  thread->join();
  SetTraceSink(nullptr);
  EXPECT_TRUE(isBound());
  EXPECT_GE(replays.load(), 1);
}

}  // namespace
