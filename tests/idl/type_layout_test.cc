// Member order, names and types of the extension and factory types as
// their TypeCodes describe them: this is the order in which the members
// travel in CDR, so a swapped or retyped member breaks the wire contract.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "implserv.hh"
#include "nsext.hh"

namespace {

// One expected member of a struct, union or exception TypeCode: the TypeCode that holds it, its
// position, name and kind, and for a named member type the repository id its TypeCode must report.
struct MemberCase {
  const char* owner;
  CORBA::TypeCode_ptr type;
  // Counts from 0 in declaration order, the order in which the members are marshalled.
  CORBA::ULong index;
  const char* name;
  CORBA::TCKind kind;
  const char* typeId;  // repository id of a named member type, else nullptr
};

TEST(TypeLayout, MembersInWireOrder) {
  using CosNaming::ExtNamingContext;
  using CosNaming::ExtNamingContext_1_1;
  using ImplServ::TEVSFactory;
  // Each owner's cases are listed in index order, one case per member, so a swap of two members
  // fails on both positions.
  const MemberCase cases[] = {
      {"ExtendedBinding", ExtNamingContext::_tc_ExtendedBinding, 0, "binding_name", CORBA::tk_alias,
       "IDL:omg.org/CosNaming/Name:1.0"},
      {"ExtendedBinding", ExtNamingContext::_tc_ExtendedBinding, 1, "binding_type", CORBA::tk_enum,
       "IDL:omg.org/CosNaming/BindingType:1.0"},
      {"ExtendedBinding", ExtNamingContext::_tc_ExtendedBinding, 2, "timestamp", CORBA::tk_long,
       nullptr},
      {"NcOrObj", ExtNamingContext_1_1::_tc_NcOrObj, 0, "nc", CORBA::tk_objref,
       "IDL:omg.org/CosNaming/NamingContext:1.0"},
      {"NcOrObj", ExtNamingContext_1_1::_tc_NcOrObj, 1, "obj", CORBA::tk_objref,
       "IDL:omg.org/CORBA/Object:1.0"},
      {"DetailedBinding", ExtNamingContext_1_1::_tc_DetailedBinding, 0, "binding_name",
       CORBA::tk_alias, "IDL:omg.org/CosNaming/Name:1.0"},
      {"DetailedBinding", ExtNamingContext_1_1::_tc_DetailedBinding, 1, "ncOrObj", CORBA::tk_union,
       "IDL:nsclient.org/CosNaming/ExtNamingContext_1_1/NcOrObj:1.0"},
      {"DetailedBinding", ExtNamingContext_1_1::_tc_DetailedBinding, 2, "timestamp", CORBA::tk_long,
       nullptr},
      {"connection_failure", TEVSFactory::_tc_connection_failure, 0, "errNum", CORBA::tk_alias,
       "IDL:tev.nsclient.org/TEV/err_num:1.0"},
      {"connection_failure", TEVSFactory::_tc_connection_failure, 1, "severity", CORBA::tk_alias,
       "IDL:tev.nsclient.org/TEV/severity_TYPE:1.0"},
      {"connection_failure", TEVSFactory::_tc_connection_failure, 2, "reason", CORBA::tk_wstring,
       nullptr},
  };
  for (const MemberCase& c : cases) {
    SCOPED_TRACE(std::string(c.owner) + "." + c.name);
    // Checked first, because member_name and member_type raise the ORB's Bounds exception for an
    // index past the end instead of failing the test.
    ASSERT_LT(c.index, c.type->member_count());
    EXPECT_STREQ(c.type->member_name(c.index), c.name);
    // member_type hands back a new reference; the _var releases it at the end of each pass.
    CORBA::TypeCode_var member = c.type->member_type(c.index);
    EXPECT_EQ(member->kind(), c.kind);
    // Members of a basic type (long, wstring) carry no repository id, so only their kind is
    // compared.
    if (c.typeId) {
      EXPECT_STREQ(member->id(), c.typeId);
    }
  }
}

// Catches a member appended at the end, which MembersInWireOrder misses because it only looks at
// the positions it lists.
TEST(TypeLayout, MemberCounts) {
  const std::pair<CORBA::TypeCode_ptr, CORBA::ULong> cases[] = {
      {CosNaming::ExtNamingContext::_tc_ExtendedBinding, 3},
      {CosNaming::ExtNamingContext_1_1::_tc_NcOrObj, 2},
      {CosNaming::ExtNamingContext_1_1::_tc_DetailedBinding, 3},
      {ImplServ::TEVSFactory::_tc_connection_failure, 3},
  };
  // The TypeCode's id in the message names the type whose count is wrong.
  for (const auto& c : cases) EXPECT_EQ(c.first->member_count(), c.second) << c.first->id();
}

// The aliases resolve to the basic types the peers marshal.
TEST(TypeLayout, AliasesResolveToTheirContent) {
  // An alias, the kind it resolves to, and for a sequence the kind of its elements.
  struct AliasCase {
    CORBA::TypeCode_ptr alias;
    CORBA::TCKind content;
    CORBA::TCKind element;  // of a sequence, else tk_null
  };
  const AliasCase cases[] = {
      {TEV::_tc_err_num, CORBA::tk_short, CORBA::tk_null},
      {TEV::_tc_severity_TYPE, CORBA::tk_enum, CORBA::tk_null},
      {ImplServ::TEVSFactory::_tc_SeqObjects, CORBA::tk_sequence, CORBA::tk_objref},
      {CosNaming::ExtNamingContext::_tc_ExtendedBindingList, CORBA::tk_sequence, CORBA::tk_struct},
      {CosNaming::ExtNamingContext_1_1::_tc_DetailedBindingList, CORBA::tk_sequence,
       CORBA::tk_struct},
  };
  for (const AliasCase& c : cases) {
    SCOPED_TRACE(c.alias->id());
    ASSERT_EQ(c.alias->kind(), CORBA::tk_alias);
    CORBA::TypeCode_var content = c.alias->content_type();
    EXPECT_EQ(content->kind(), c.content);
    // Only a sequence has a bound and an element type; a bound of 0 is how a TypeCode marks a
    // sequence as unbounded.
    if (c.content == CORBA::tk_sequence) {
      EXPECT_EQ(content->length(), 0u) << "unbounded";
      CORBA::TypeCode_var element = content->content_type();
      EXPECT_EQ(element->kind(), c.element);
    }
  }
}

TEST(TypeLayout, SeverityEnumerators) {
  const std::vector<std::string> expected = {"sev_none", "sev_info", "sev_warning", "sev_error",
                                             "sev_fatal"};
  // The size check comes first so that member_name is never asked for a position past the last
  // enumerator.
  ASSERT_EQ(TEV::_tc_severity->member_count(), expected.size());
  // An enum travels as its enumerator's position, so the names must keep this order: sev_warning
  // is sent as 2.
  for (CORBA::ULong i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(TEV::_tc_severity->member_name(i), expected[i]);
  }
  EXPECT_EQ(static_cast<int>(TEV::sev_none), 0);
  EXPECT_EQ(static_cast<int>(TEV::sev_fatal), 4);
}

// NcOrObj switches on BindingType, has no default branch, and selects nc
// for ncontext and obj for nobject.
TEST(TypeLayout, NcOrObjBranchLabels) {
  CORBA::TypeCode_ptr tc = CosNaming::ExtNamingContext_1_1::_tc_NcOrObj;
  // The discriminator must be the named BindingType itself, not just some enum, so that the labels
  // are that type's values.
  CORBA::TypeCode_var discriminator = tc->discriminator_type();
  EXPECT_STREQ(discriminator->id(), "IDL:omg.org/CosNaming/BindingType:1.0");
  // No default branch: the ORB reports a negative index (omniORB uses -2
  // internally when the labels cover the whole discriminator type).
  EXPECT_LT(tc->default_index(), 0);
  const std::pair<CORBA::ULong, CosNaming::BindingType> cases[] = {{0, CosNaming::ncontext},
                                                                   {1, CosNaming::nobject}};
  // Label at position 0 must be ncontext and at position 1 nobject, matching the member order
  // checked above.
  for (const auto& c : cases) {
    CORBA::Any_var label = tc->member_label(c.first);
    CosNaming::BindingType value;
    // Extraction fails when the label's Any holds another type; the ASSERT stops before value,
    // still unset, is compared.
    ASSERT_TRUE(label.in() >>= value);
    EXPECT_EQ(value, c.second) << tc->member_name(c.first);
  }
}

}  // namespace
