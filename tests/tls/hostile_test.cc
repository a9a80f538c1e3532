// Clients that do not belong: a plain IIOP client, a TLS client without a
// certificate, with a certificate of another CA or an expired one, and
// alpha writing below beta's prefix or stopping the server without the
// admin right. Each is refused, and the admin's view of the server is the
// same afterwards.
#include <gtest/gtest.h>

#include <functional>

#include "../nsctl/nsctl_runner.h"
#include "implserv.hh"
#include "nsext.hh"
#include "nstest/harness.h"
#include "tls_support.h"

namespace {

using namespace tlstest;
using nsctltest::RunNsctl;

// Each test gets its own TLS server whose stderr goes to a log named after the test, so the
// refusal lines a test searches come only from its own server.
struct Hostile : ::testing::Test {
  std::string log = Pki().dir() + "/server-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
  // Declared after log, so log is initialized before it is handed to the server's options.
  nstest::NsServer server{ServerOptions(log)};

  // The admin creates the three contexts the tests write into or around; a failing registration
  // ends SetUp, and the test body is then skipped.
  void SetUp() override {
    for (const char* path : {"Apps.Alpha.Own", "Apps.Beta.Svc", "Apps.Beta.Empty"}) {
      std::vector<std::string> args = As("admin", server);
      args.insert(args.end(), {"register", path, "--context"});
      const nsctltest::Result seeded = RunNsctl(args);
      ASSERT_EQ(seeded.exitCode, 0) << seeded.err;
    }
  }
  std::string Port() const { return std::to_string(server.port()); }
};

TEST_F(Hostile, ClientsWithoutAValidCertificateOfTheCaAreRefused) {
  const nstest::CertFiles none;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool plain;
  };
  // Plain cases name the server themselves with a plain address; TLS cases carry only certificate
  // options, and the address is appended in the loop.
  const std::vector<Case> cases = {
      {"plain IIOP client, by the factory", {"--server", "127.0.0.1:" + Port()}, true},
      {"plain IIOP client, by the root",
       {"--server", "iiop://127.0.0.1:" + Port() + "/NameService"},
       true},
      {"TLS client without a certificate", Pki().NsctlArgs(none), false},
      {"certificate of another CA", Pki().NsctlArgs(Pki().Stranger("alpha")), false},
      {"expired certificate", Pki().NsctlArgs(Pki().Expired("alpha")), false},
  };
  // Taken once: every refused case must leave the admin's view exactly as it was before any case
  // ran.
  const std::string before = Snapshot(server);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    if (!c.plain) args.insert(args.end(), {"--server", "127.0.0.1:" + Port()});
    // A path alpha could write: only the transport can refuse it.
    args.insert(args.end(), {"register", "Apps.Alpha.Intruder", "--context"});
    const nsctltest::Result r = RunNsctl(args, {{"NSCLIENT_TLS", c.plain ? "0" : "1"}});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(nsctltest::HasErrorLine(r.err)) << r.err;
    EXPECT_EQ(Snapshot(server), before);
  }
  EXPECT_TRUE(server.Running());
  // The same write with alpha's valid certificate goes through.
  std::vector<std::string> valid = As("alpha", server);
  valid.insert(valid.end(), {"register", "Apps.Alpha.Intruder", "--context"});
  // The same command with a valid certificate must change the snapshot, which shows the unchanged
  // snapshots above came from refusals and not from a write the snapshot cannot see.
  const nsctltest::Result accepted = RunNsctl(valid);
  EXPECT_EQ(accepted.exitCode, 0) << accepted.err;
  EXPECT_NE(Snapshot(server), before);
}

CosNaming::Name N(const std::string& text) { return nstest::ParseName(text); }

// The test ORB is alpha's: each write below beta's prefix, or into the
// server registry, is refused before anything changes.
TEST_F(Hostile, AlphaCannotWriteBelowBetasPrefix) {
  CosNaming::NamingContext_var root = server.Root();
  // rename exists only on the extended context, so the test needs the narrowed reference and fails
  // early when the server does not offer it.
  CosNaming::ExtNamingContext_1_1_var ext = CosNaming::ExtNamingContext_1_1::_narrow(root.in());
  ASSERT_FALSE(CORBA::is_nil(ext.in()));
  CORBA::Object_var obj = nstest::IdleObject();
  // References to the contexts made in SetUp, so some attempts go through a subcontext rather than
  // a full path from the root.
  CORBA::Object_var found = root->resolve(N("Apps/Alpha/Own"));
  CosNaming::NamingContext_var own = CosNaming::NamingContext::_narrow(found.in());
  found = root->resolve(N("Apps/Beta/Svc"));
  CosNaming::NamingContext_var betas = CosNaming::NamingContext::_narrow(found.in());
  found = root->resolve(N("Apps/Beta/Empty"));
  CosNaming::NamingContext_var empty = CosNaming::NamingContext::_narrow(found.in());

  struct Attempt {
    const char* logged;  // what the server's refusal log names
    std::function<void()> call;
  };
  // Each logged text must appear in the server log as refused <text> for "alpha"; the attempts
  // span the writing operations of a naming context, both directions of rename, and the server
  // registry path.
  const std::vector<Attempt> attempts = {
      {"bind of Apps/Beta/New", [&] { root->bind(N("Apps/Beta/New"), obj); }},
      {"bind of Apps/Beta/Svc/New", [&] { betas->bind(N("New"), obj); }},
      {"rebind of Apps/Beta/Obj", [&] { root->rebind(N("Apps/Beta/Obj"), obj); }},
      {"rebind of Apps/Beta/Svc", [&] { root->rebind_context(N("Apps/Beta/Svc"), own); }},
      {"unbind of Apps/Beta/Svc", [&] { root->unbind(N("Apps/Beta/Svc")); }},
      {"rename of Apps/Beta/Svc", [&] { ext->rename(N("Apps/Beta/Svc"), N("Apps/Alpha/Svc")); }},
      {"rename of Apps/Beta/Own", [&] { ext->rename(N("Apps/Alpha/Own"), N("Apps/Beta/Own")); }},
      {"bind_context of Apps/Beta/Link", [&] { root->bind_context(N("Apps/Beta/Link"), own); }},
      {"bind_new_context of Apps/Beta/New", [&] { root->bind_new_context(N("Apps/Beta/New")); }},
      {"destroy of Apps/Beta/Empty", [&] { empty->destroy(); }},
      {"rebind of TEV/Platform/Registry/Servers/ZEZServer/fake",
       [&] { root->rebind(N("TEV/Platform/Registry/Servers/ZEZServer/fake.ZEZServer"), obj); }},
  };
  const std::string before = Snapshot(server);
  for (const Attempt& a : attempts) {
    SCOPED_TRACE(a.logged);
    // Each attempt must fail with NO_PERMISSION, leave the snapshot unchanged and be logged,
    // checked after each call so a failure names the attempt through SCOPED_TRACE.
    EXPECT_THROW(a.call(), CORBA::NO_PERMISSION);
    EXPECT_EQ(Snapshot(server), before);
    EXPECT_NE(ReadText(log).find(std::string("refused ") + a.logged + " for \"alpha\""),
              std::string::npos)
        << ReadText(log);
  }
  // Alpha's own prefix stays writable.
  EXPECT_NO_THROW(root->bind(N("Apps/Alpha/Own/Mine"), obj));
  // Removing the binding again puts alpha's context back as SetUp left it.
  EXPECT_NO_THROW(own->unbind(N("Mine")));
}

TEST_F(Hostile, KillServerWithoutTheAdminRightIsRefusedAndTheServerStaysUp) {
  // The factory is reached by its own corbaloc address rather than through the naming tree.
  CORBA::Object_var object = nstest::TestOrb()->string_to_object(server.FactoryCorbaloc().c_str());
  ImplServ::TEVSFactory_var factory = ImplServ::TEVSFactory::_narrow(object.in());
  ASSERT_FALSE(CORBA::is_nil(factory.in()));
  const std::string before = Snapshot(server);
  // Beyond the exception, no shutdown may have started: the server reports none pending and its
  // process is still running.
  EXPECT_THROW(factory->killServer(0), CORBA::NO_PERMISSION);
  EXPECT_FALSE(factory->isServerShutdownPending());
  EXPECT_TRUE(server.Running());
  EXPECT_EQ(Snapshot(server), before);
  EXPECT_NE(ReadText(log).find("refused killServer of the server for \"alpha\""), std::string::npos)
      << ReadText(log);
}

// What an operator sees: the refusal as nsctl prints it, and the status
// with the transport and the identity the server saw.
TEST_F(Hostile, NsctlShowsTheRefusalAndTheIdentity) {
  std::vector<std::string> args = As("alpha", server);
  args.insert(args.end(), {"register", "Apps.Beta.Intruder", "--context"});
  const std::string before = Snapshot(server);
  // Refused because the path lies below Apps.Beta, even though alpha holds a valid certificate of
  // the CA.
  const nsctltest::Result refused = RunNsctl(args);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(nsctltest::HasErrorLine(refused.err, 31)) << refused.err;
  EXPECT_NE(refused.err.find("NO_PERMISSION"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("the server refused the operation for this identity"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(Snapshot(server), before);

  // Status is asked as beta, so the identity it reports is beta's and not alpha's from the refused
  // call.
  std::vector<std::string> status = As("beta", server);
  status.insert(status.end(), {"--json", "status"});
  const nsctltest::Result shown = RunNsctl(status);
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(shown.json()["transport"], "ssl");
  EXPECT_EQ(shown.json()["identity"], "beta");
}

}  // namespace
