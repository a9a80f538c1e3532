// Register and Reregister against a real name server: the object binding
// carries the node authentication id that the handle read when it was
// made, and the id of the process that registers, also in the child of a
// fork.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "env.h"
#include "manager_support.h"
#include "nstest/orb.h"
#include "nstest/servers.h"
#include "nstest/wait.h"
#include "object_suffix.h"
#include "settings.h"

namespace {

using namespace managertest;

void SetNodeAuthId(const char* value) {
  if (value == nullptr) {
    unsetenv("QVNNODEAUTHID");
  } else {
    setenv("QVNNODEAUTHID", value, 1);
  }
}

// A handle reads QVNNODEAUTHID when it is made. A change afterwards is
// seen by handles made after it; the handle's registrations and replays
// keep the value it read, so that its names stay where it put them.
TEST(Register, UsesTheNodeAuthIdReadWhenTheHandleWasMade) {
  nstest::NsServer server;
  CosNaming::NamingContext_var root = server.Root();
  CORBA::Object_var object = root->new_context();
  const std::string pid = std::to_string(getpid());
  struct Case {
    const char* atInit;  // nullptr: unset
    const char* later;   // set after the handle was made
    const char* expected;
    bool reregister;
  } cases[] = {
      {nullptr, "auth-1", "emptynodeid", false}, {"", "auth-2", "emptynodeid", false},
      {"auth-42", nullptr, "auth-42", false},    {"auth-43", "auth-44", "auth-43", true},
      {nullptr, "auth-45", "emptynodeid", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "Alpha" + std::to_string(n++);
    SCOPED_TRACE(name);
    SetNodeAuthId(c.atInit);
    ManagerPtr m(Connect(server));
    SetNodeAuthId(c.later);
    const NamePath context(u"Servers", u"");
    const NamePath leaf(SWCharString::fromUtf8(name), u"svc");
    const Status status = c.reregister ? m->CallReregister(context, leaf, object, false)
                                       : m->CallRegister(context, leaf, object);
    ASSERT_TRUE(status.ok()) << status.text().toUtf8();
    const std::string bound = "Servers/" + name + ".svc/" + pid + "/" + c.expected;
    EXPECT_NO_THROW(CORBA::Object_var(root->resolve(nstest::ParseName(bound))));
    // The replay binds the same name again, after the server lost it.
    root->unbind(nstest::ParseName(bound));
    ASSERT_TRUE(m->CallReregisterAll().ok());
    EXPECT_NO_THROW(CORBA::Object_var(root->resolve(nstest::ParseName(bound))));
    // A handle made now reads the new value.
    ManagerPtr fresh(Connect(server));
    const NamePath other(SWCharString::fromUtf8(name + "x"), u"svc");
    ASSERT_TRUE(fresh->CallRegister(context, other, object).ok());
    const std::string laterId = c.later != nullptr && *c.later != 0 ? c.later : "emptynodeid";
    EXPECT_NO_THROW(CORBA::Object_var(
        root->resolve(nstest::ParseName("Servers/" + name + "x.svc/" + pid + "/" + laterId))));
  }
  unsetenv("QVNNODEAUTHID");
}

// Reads one line from `fd` within `timeout`; empty on timeout or EOF.
std::string ReadLine(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char c = 0;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return std::string();
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    if (read(fd, &c, 1) != 1) return std::string();
    if (c == '\n') return line;
    line += c;
  }
}

// The process id is kept after its first read. A child made by fork()
// after that read binds under its own id, not its parent's. The child is
// forked before this process starts its ORB (an ORB does not survive a
// fork), and gets the server's port through a pipe.
TEST(Register, AForkedChildBindsUnderItsOwnProcessId) {
  unsetenv("QVNNODEAUTHID");
  // The parent reads (and keeps) its id the way a registration does.
  const ObjectSuffix parentSuffix;
  CosNaming::Name parentName;
  parentSuffix.AppendTo(parentName);
  ASSERT_EQ(std::string(parentName[0].id.in()), std::to_string(getpid()));

  int toChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    close(toChild[1]);
    // The server starts within its own start deadline; the test ends the
    // child by closing the pipe when it cannot start one.
    const std::string port = ReadLine(toChild[0], std::chrono::minutes(5));
    if (port.empty()) _exit(3);
    auto* m = new CNSClientManager(CORBA::ORB::_duplicate(nstest::TestOrb()), false);
    const std::string key = "iiop://127.0.0.1:" + port + "/NameService";
    bool ok = m->CallConnect(SWCharString::fromUtf8(key).c_str()).ok();
    if (ok) {
      CORBA::Object_var object = nstest::IdleObject();
      ok = m->CallRegister(NamePath(u"Forked", u""), NamePath(u"Child", u"svc"), object).ok();
    }
    m->release();
    _exit(ok ? 0 : 1);
  }
  close(toChild[0]);
  // Ends the child whatever happens below: the pipe closes (it stops
  // waiting for a port), and it is killed unless it was reaped.
  struct ChildGuard {
    pid_t pid;
    int pipe;
    bool reaped = false;
    ~ChildGuard() {
      if (pipe >= 0) close(pipe);
      if (reaped) return;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } guard{child, toChild[1]};
  nstest::NsServer server;
  const std::string port = std::to_string(server.port()) + "\n";
  ASSERT_EQ(write(guard.pipe, port.data(), port.size()), static_cast<ssize_t>(port.size()));
  close(guard.pipe);
  guard.pipe = -1;
  // The child's connect and registration are each bounded by the call
  // timeout (10 s when the setting has no limit); starting its ORB gets as
  // long again.
  const uint32_t callMs = ClientSettings::FromEnvironment().callTimeoutMs;
  const auto bound = std::chrono::milliseconds(4 * (callMs != 0 ? callMs : 10000));
  int status = 0;
  ASSERT_TRUE(nstest::WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, bound))
      << "the child did not end within " << bound.count() << " ms";
  guard.reaped = true;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

  CosNaming::NamingContext_var root = server.Root();
  EXPECT_NO_THROW(CORBA::Object_var(root->resolve(
      nstest::ParseName("Forked/Child.svc/" + std::to_string(child) + "/emptynodeid"))));
  EXPECT_THROW(CORBA::Object_var(root->resolve(nstest::ParseName(
                   "Forked/Child.svc/" + std::to_string(getpid()) + "/emptynodeid"))),
               CosNaming::NamingContext::NotFound);
  // The parent keeps its own id.
  CosNaming::Name again;
  parentSuffix.AppendTo(again);
  EXPECT_EQ(std::string(again[0].id.in()), std::to_string(getpid()));
}

}  // namespace
