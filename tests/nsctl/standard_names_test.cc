// Standard stringified names in nsctl: the text of a name and back for a
// table of names, and every result of a find given back to list, resolve
// and unregister on nsserver and omniNames, across names with dots,
// slashes, backslashes, kinds, non-ASCII text and a path that two
// bindings share when their kinds on the way are dropped.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nsclient.h"
#include "nsctl_runner.h"
#include "nstest/harness.h"
#include "target.h"

namespace nsctltest {
namespace {

using nsctl::NameText;

struct RoundTrip {
  std::vector<NameText> names;
  std::string text;
};

const std::vector<RoundTrip> kRoundTrips = {
    {{{"Ops", ""}, {"Printer", "svc"}, {"16950", ""}, {"emptynodeid", ""}},
     "Ops/Printer.svc/16950/emptynodeid"},
    {{{"v1.2", "svc"}}, "v1\\.2.svc"},
    {{{"a/b", "k.x"}}, "a\\/b.k\\.x"},
    {{{"back\\slash", ""}, {"x", "\\"}}, "back\\\\slash/x.\\\\"},
    {{{"", "kind"}, {"", ""}}, ".kind/."},
    {{{"caf\xc3\xa9", "\xe4\xb8\xad"}, {"\xf0\x9f\x98\x80", ""}},
     "caf\xc3\xa9.\xe4\xb8\xad/\xf0\x9f\x98\x80"},
};

TEST(StandardNames, TextAndBackForATableOfNames) {
  for (const RoundTrip& c : kRoundTrips) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(nsctl::StandardName(c.names), c.text);
    std::vector<NameText> back;
    ASSERT_TRUE(nsctl::ParseStandardName(c.text, back));
    EXPECT_EQ(back, c.names);
  }
  std::vector<NameText> refused;
  for (const char* bad : {"a/b.c.d", "a\\x", "a/", "x.", "a//b"})
    EXPECT_FALSE(nsctl::ParseStandardName(bad, refused)) << bad;
}

TEST(StandardNames, PathArgumentsInBothForms) {
  struct Case {
    std::string text, kind;
    std::vector<NameText> names;
    bool stringified;
  };
  const std::vector<Case> cases = {
      {"A.B", "svc", {{"A", ""}, {"B", "svc"}}, false},
      {"Ops.v1\\.2", "svc", {{"Ops", ""}, {"v1.2", "svc"}}, false},
      {"A/B.k/C", "", {{"A", ""}, {"B", "k"}, {"C", ""}}, true},
      {"", "", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const nsctl::Target t = nsctl::ParseTarget("resolve", c.text, c.kind, !c.kind.empty());
    EXPECT_EQ(t.names, c.names);
    EXPECT_EQ(t.stringified, c.stringified);
  }
  // A dotted path printed back names the same names.
  const nsctl::Target t = nsctl::ParseTarget("resolve", "Ops.v1\\.2.x\\\\y", "k", true);
  EXPECT_EQ(t.Dotted(), "Ops.v1\\.2.x\\\\y");
  EXPECT_EQ(t.Standard(), "Ops/v1\\.2/x\\\\y.k");
}

CosNaming::Name ToName(const std::vector<NameText>& names) {
  CosNaming::Name name;
  name.length(static_cast<CORBA::ULong>(names.size()));
  for (CORBA::ULong i = 0; i < name.length(); ++i) {
    name[i].id = names[i].id.c_str();
    name[i].kind = names[i].kind.c_str();
  }
  return name;
}

void Bind(CosNaming::NamingContext_ptr root, const std::vector<NameText>& names,
          CORBA::Object_ptr object) {
  CosNaming::Name full = ToName(names);
  for (CORBA::ULong n = 1; n < full.length(); ++n) {
    CosNaming::Name prefix = full;
    prefix.length(n);
    try {
      CosNaming::NamingContext_var made = root->bind_new_context(prefix);
    } catch (const CosNaming::NamingContext::AlreadyBound&) {
    }
  }
  root->rebind(full, object);
}

class FindResults : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Servers, FindResults, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "nsserver" : "omniNames"; });

TEST_P(FindResults, AreListedResolvedAndUnregisteredByTheirFullNames) {
  std::unique_ptr<nstest::NameServer> server;
  std::string key;
  if (GetParam()) {
    server = std::make_unique<nstest::NsServer>();
    key = "127.0.0.1:" + std::to_string(server->port());
  } else {
    server = std::make_unique<nstest::OmniNames>();
    key = "iiop://127.0.0.1:" + std::to_string(server->port()) + "/NameService";
  }
  CosNaming::NamingContext_var root = server->Root();
  const std::string top = UniqueName("Std");
  // The full name each binding must be shown with.
  std::vector<std::pair<std::vector<NameText>, std::string>> seeded = {
      {{{top, ""}, {"v1.2", "svc"}, {"4242", ""}, {"emptynodeid", ""}},
       top + "/v1\\.2.svc/4242/emptynodeid"},
      {{{top, ""}, {"back\\slash", ""}, {"a/b", "k.x"}, {"17", ""}, {"node", ""}},
       top + "/back\\\\slash/a\\/b.k\\.x/17/node"},
      // One dotted path for two bindings: only their kinds on the way differ.
      {{{top, ""}, {"Printer", "svc"}, {"7", ""}, {"n", ""}}, top + "/Printer.svc/7/n"},
      {{{top, ""}, {"Printer", ""}, {"7", ""}, {"n", ""}}, top + "/Printer/7/n"},
  };
  std::map<std::string, CORBA::Object_var> objects;
  for (const auto& [names, full] : seeded) {
    objects[full] = LiveObject();
    Bind(root, names, objects[full]);
  }
  const auto nsctl = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--server", key});
    return RunNsctl(args);
  };
  // Names outside ASCII through nsctl's own UTF-8 ORB (omniNames cannot
  // hold a name outside ISO-8859-1).
  std::vector<std::pair<std::string, std::string>> utf8 = {{"caf\xc3\xa9", "svc"}};
  if (GetParam()) utf8.push_back({"\xe4\xb8\xad", "\xe6\x97\xa5"});
  for (const auto& [id, kind] : utf8) {
    CORBA::Object_var object = LiveObject();
    const Result reg = nsctl({"--json", "register", top + "." + id, "--kind", kind, Ior(object)});
    ASSERT_EQ(reg.exitCode, 0) << reg.err;
    const std::string pid = std::to_string(reg.json()["pid"].get<long>());
    const std::string full = top + "/" + id + "." + kind + "/" + pid + "/emptynodeid";
    seeded.push_back({{{top, ""}, {id, kind}, {pid, ""}, {"emptynodeid", ""}}, full});
    objects[full] = object;
  }

  Result r = nsctl({"--json", "find", top + ".%"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Json matches = r.json()["matches"];
  ASSERT_EQ(matches.size(), seeded.size()) << r.out;
  std::map<std::string, std::string> pathOf;  // full name -> dotted path
  for (const Json& m : matches) pathOf[m["fullName"]] = m["path"];
  for (const auto& [names, full] : seeded) {
    SCOPED_TRACE(full);
    ASSERT_EQ(pathOf.count(full), 1u) << r.out;
    r = nsctl({"--json", "list", full});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.json()["fullName"], full);
    EXPECT_EQ(r.json()["type"], "object");
    r = nsctl({"resolve", full});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    CORBA::Object_var resolved =
        nstest::TestOrb()->string_to_object(r.out.substr(0, r.out.find('\n')).c_str());
    EXPECT_TRUE(resolved->_is_equivalent(objects[full]));
  }
  // The dotted path of a result with no kinds on the way resolves too.
  r = nsctl({"resolve", pathOf[top + "/v1\\.2.svc/4242/emptynodeid"]});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const auto& [names, full] : seeded) {
    SCOPED_TRACE(full);
    r = nsctl({"unregister", full});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = nsctl({"resolve", full});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(HasErrorLine(r.err, NS_ERR_NOT_FOUND)) << r.err;
  }
}

}  // namespace
}  // namespace nsctltest
