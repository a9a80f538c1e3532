// The rights policy: identity patterns, prefixes per operation, the
// anonymous rule, and the files it refuses.
#include "policy.h"

#include <gtest/gtest.h>

namespace {

// The rules cover a glob identity ("svc-*"), write prefixes given per operation as an object, an
// admin holding the empty prefix, the empty identity used for clients without a certificate, and a
// prefix with an escaped dot. In the raw string, "A\\.b.C" reaches JSON as A\\.b.C, which JSON
// decodes to A\.b.C, so the prefix is the two components "A.b" and "C".
constexpr char kRules[] = R"({"rules": [
  {"identity": "svc-*", "read": true, "write": ["Apps.Shared"]},
  {"identity": "alpha", "write": {"bind": ["Apps.Alpha"], "unbind": ["Apps.Alpha.Tmp"]}},
  {"identity": "ops", "admin": true, "write": [""]},
  {"identity": "", "read": true},
  {"identity": "dots", "write": ["A\\.b.C"]}
]})";

TEST(Policy, RightsFollowIdentityPatternsAndPrefixes) {
  Policy policy;
  std::string error;
  ASSERT_TRUE(policy.Parse(kRules, error)) << error;
  struct Case {
    const char* identity;
    WriteOp op;
    IdPath path;
    bool allowed;
  };
  // Prefixes match whole components: "Apps.SharedNot" is not below "Apps.Shared", and "Apps" lies
  // above the prefix. "svc" does not match "svc-*". alpha's bind list does not grant rebind, and
  // its unbind is limited to Apps.Alpha.Tmp. ops' empty prefix covers any path. The anonymous rule
  // grants read only. {"A","b","C"} fails because "A.b" is a single component.
  const Case cases[] = {
      {"svc-a", WriteOp::kRebind, {"Apps", "Shared"}, true},
      {"svc-a", WriteOp::kDestroy, {"Apps", "Shared", "x", "y"}, true},
      {"svc-a", WriteOp::kBind, {"Apps", "SharedNot"}, false},
      {"svc-a", WriteOp::kBind, {"Apps"}, false},
      {"svc", WriteOp::kBind, {"Apps", "Shared"}, false},
      {"alpha", WriteOp::kBind, {"Apps", "Alpha", "x"}, true},
      {"alpha", WriteOp::kRebind, {"Apps", "Alpha", "x"}, false},
      {"alpha", WriteOp::kUnbind, {"Apps", "Alpha", "x"}, false},
      {"alpha", WriteOp::kUnbind, {"Apps", "Alpha", "Tmp", "x"}, true},
      {"ops", WriteOp::kRename, {"Anything"}, true},
      {"", WriteOp::kBind, {"Apps", "Shared"}, false},
      {"dots", WriteOp::kBind, {"A.b", "C", "d"}, true},
      {"dots", WriteOp::kBind, {"A", "b", "C"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.identity) + " " + WriteOpName(c.op));
    EXPECT_EQ(policy.MayWrite(c.identity, c.op, c.path), c.allowed);
  }
  // svc-b matches the "svc-*" pattern; alpha's rule has no "read" key, and the test expects that
  // to mean no read right.
  EXPECT_TRUE(policy.MayRead("svc-b"));
  EXPECT_TRUE(policy.MayRead(""));  // the rule for clients without a certificate
  EXPECT_FALSE(policy.MayRead("alpha"));
  EXPECT_TRUE(policy.MayAdminister("ops"));
  EXPECT_FALSE(policy.MayAdminister("svc-a"));
  EXPECT_FALSE(policy.MayAdminister(""));
}

TEST(Policy, MalformedFilesAreRefused) {
  // Each text breaks one rule: empty text, an array at the top, "rules" not an array, an unknown
  // top-level key, a rule without "identity", a misspelled key, a non-boolean "read", an unknown
  // write operation, "write" as a string, and a prefix that is not a string.
  const char* const bad[] = {
      "",
      "[]",
      R"({"rules": {}})",
      R"({"rules": [], "extra": 1})",
      R"({"rules": [{"read": true}]})",
      R"({"rules": [{"identity": "a", "reed": true}]})",
      R"({"rules": [{"identity": "a", "read": "yes"}]})",
      R"({"rules": [{"identity": "a", "write": {"bnd": []}}]})",
      R"({"rules": [{"identity": "a", "write": "Apps"}]})",
      R"({"rules": [{"identity": "a", "write": [1]}]})",
  };
  for (const char* text : bad) {
    // A fresh Policy for each text, so no rules parsed from an earlier text are still present.
    Policy policy;
    std::string error;
    EXPECT_FALSE(policy.Parse(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
