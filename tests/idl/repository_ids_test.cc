// Repository identifiers of every interface and type the library exchanges
// with name servers and server factories: the standard naming types keep
// the OMG prefix, our naming extensions use "nsclient.org" and the factory
// module "tev.nsclient.org", with the versions the peers expect.
#include <gtest/gtest.h>

#include <string>

#include "implserv.hh"
#include "nsext.hh"

namespace {

// actual is a std::string, so ids from both _PD_repoId constants and TypeCodes are compared as
// strings. what names the failing case.
struct RepoIdCase {
  const char* what;
  std::string actual;
  const char* expected;
};

// TypeCode::id returns text owned by the TypeCode. It is copied into a std::string so it can sit
// in the case table.
std::string Id(CORBA::TypeCode_ptr tc) { return tc->id(); }

// These identifiers are fixed when the IDL is compiled. A difference here means peers see other
// ids on the wire than the ones listed.
TEST(RepositoryIds, MatchThePublishedIdentifiers) {
  // Only the two factory interfaces carry version 3.1. The exception and the other types stay at
  // 1.0.
  const RepoIdCase cases[] = {
      // Standard naming service (OMG prefix).
      {"NamingContext", CosNaming::NamingContext::_PD_repoId,
       "IDL:omg.org/CosNaming/NamingContext:1.0"},
      {"BindingIterator", CosNaming::BindingIterator::_PD_repoId,
       "IDL:omg.org/CosNaming/BindingIterator:1.0"},
      {"Name", Id(CosNaming::_tc_Name), "IDL:omg.org/CosNaming/Name:1.0"},
      {"NameComponent", Id(CosNaming::_tc_NameComponent),
       "IDL:omg.org/CosNaming/NameComponent:1.0"},
      {"BindingType", Id(CosNaming::_tc_BindingType), "IDL:omg.org/CosNaming/BindingType:1.0"},
      {"BindingList", Id(CosNaming::_tc_BindingList), "IDL:omg.org/CosNaming/BindingList:1.0"},
      {"NotFound", CosNaming::NamingContext::NotFound::_PD_repoId,
       "IDL:omg.org/CosNaming/NamingContext/NotFound:1.0"},
      {"AlreadyBound", CosNaming::NamingContext::AlreadyBound::_PD_repoId,
       "IDL:omg.org/CosNaming/NamingContext/AlreadyBound:1.0"},
      {"CannotProceed", CosNaming::NamingContext::CannotProceed::_PD_repoId,
       "IDL:omg.org/CosNaming/NamingContext/CannotProceed:1.0"},
      {"InvalidName", CosNaming::NamingContext::InvalidName::_PD_repoId,
       "IDL:omg.org/CosNaming/NamingContext/InvalidName:1.0"},
      {"NotEmpty", CosNaming::NamingContext::NotEmpty::_PD_repoId,
       "IDL:omg.org/CosNaming/NamingContext/NotEmpty:1.0"},
      // Naming extensions.
      {"BindingListener", CosNaming::BindingListener::_PD_repoId,
       "IDL:nsclient.org/CosNaming/BindingListener:1.0"},
      {"ExtNamingContext", CosNaming::ExtNamingContext::_PD_repoId,
       "IDL:nsclient.org/CosNaming/ExtNamingContext:1.0"},
      {"ExtNamingContext_1_1", CosNaming::ExtNamingContext_1_1::_PD_repoId,
       "IDL:nsclient.org/CosNaming/ExtNamingContext_1_1:1.0"},
      {"ExtendedBinding", Id(CosNaming::ExtNamingContext::_tc_ExtendedBinding),
       "IDL:nsclient.org/CosNaming/ExtNamingContext/ExtendedBinding:1.0"},
      {"ExtendedBindingList", Id(CosNaming::ExtNamingContext::_tc_ExtendedBindingList),
       "IDL:nsclient.org/CosNaming/ExtNamingContext/ExtendedBindingList:1.0"},
      {"NcOrObj", Id(CosNaming::ExtNamingContext_1_1::_tc_NcOrObj),
       "IDL:nsclient.org/CosNaming/ExtNamingContext_1_1/NcOrObj:1.0"},
      {"DetailedBinding", Id(CosNaming::ExtNamingContext_1_1::_tc_DetailedBinding),
       "IDL:nsclient.org/CosNaming/ExtNamingContext_1_1/DetailedBinding:1.0"},
      {"DetailedBindingList", Id(CosNaming::ExtNamingContext_1_1::_tc_DetailedBindingList),
       "IDL:nsclient.org/CosNaming/ExtNamingContext_1_1/DetailedBindingList:1.0"},
      // Server factory and the TEV types.
      {"TEVSFactory", ImplServ::TEVSFactory::_PD_repoId,
       "IDL:tev.nsclient.org/ImplServ/TEVSFactory:3.1"},
      {"TEVSFactoryEx", ImplServ::TEVSFactoryEx::_PD_repoId,
       "IDL:tev.nsclient.org/ImplServ/TEVSFactoryEx:3.1"},
      {"connection_failure", ImplServ::TEVSFactory::connection_failure::_PD_repoId,
       "IDL:tev.nsclient.org/ImplServ/TEVSFactory/connection_failure:1.0"},
      {"SeqObjects", Id(ImplServ::TEVSFactory::_tc_SeqObjects),
       "IDL:tev.nsclient.org/ImplServ/TEVSFactory/SeqObjects:1.0"},
      {"err_num", Id(TEV::_tc_err_num), "IDL:tev.nsclient.org/TEV/err_num:1.0"},
      {"severity", Id(TEV::_tc_severity), "IDL:tev.nsclient.org/TEV/severity:1.0"},
      {"severity_TYPE", Id(TEV::_tc_severity_TYPE), "IDL:tev.nsclient.org/TEV/severity_TYPE:1.0"},
  };
  for (const RepoIdCase& c : cases) {
    // EXPECT rather than ASSERT, so one mismatch still reports all the others.
    EXPECT_EQ(c.actual, c.expected) << c.what;
  }
}

// The interface TypeCodes carry the same identifiers as the proxies.
TEST(RepositoryIds, InterfaceTypeCodesAgreeWithProxies) {
  // Each interface TypeCode must be an object-reference kind with the proxy's own id. Anys holding
  // references and narrowing then use the same identifier.
  const std::pair<CORBA::TypeCode_ptr, const char*> cases[] = {
      {CosNaming::_tc_BindingListener, CosNaming::BindingListener::_PD_repoId},
      {CosNaming::_tc_ExtNamingContext, CosNaming::ExtNamingContext::_PD_repoId},
      {CosNaming::_tc_ExtNamingContext_1_1, CosNaming::ExtNamingContext_1_1::_PD_repoId},
      {ImplServ::_tc_TEVSFactory, ImplServ::TEVSFactory::_PD_repoId},
      {ImplServ::_tc_TEVSFactoryEx, ImplServ::TEVSFactoryEx::_PD_repoId},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.first->kind(), CORBA::tk_objref) << c.second;
    // Compares the text of the two ids, not their pointers.
    EXPECT_STREQ(c.first->id(), c.second);
  }
}

}  // namespace
