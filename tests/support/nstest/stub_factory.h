// StubFactory: a server factory servant for tests that answers every
// operation with a plain value; a test overrides what it looks at (at
// least newService).
#ifndef NSTEST_STUB_FACTORY_H
#define NSTEST_STUB_FACTORY_H

#include <omniORB4/CORBA.h>

#include "implserv.hh"

namespace nstest {

// Every operation answers with a fixed value and ignores its arguments, so a test derives from it
// and overrides only the operations whose calls it checks.
class StubFactory : public POA_ImplServ::TEVSFactory {
 public:
  // Strings and sequences are newly allocated on each call because the CORBA C++ mapping hands a
  // returned string or variable-length sequence to the caller, which frees it.
  CORBA::WChar* versionInfo() override { return CORBA::wstring_dup(L"1"); }
  CORBA::WChar* getVersion() override { return CORBA::wstring_dup(L"1"); }
  CORBA::WChar* startTime() override { return CORBA::wstring_dup(L""); }
  CORBA::Float getTEVSchema() override { return 1.0f; }
  CORBA::Boolean isServerReady() override { return true; }
  CORBA::Boolean isServerShutdownPending() override { return false; }
  // A nil reference: a test that needs a real browser must override this.
  CORBA::Object_ptr newBrowser(const CORBA::WChar*, const CORBA::WChar*) override {
    return CORBA::Object::_nil();
  }
  void killServer(CORBA::UShort) override {}
  CORBA::Boolean isShareable() override { return true; }
  CORBA::Boolean isTerminateOnIdle() override { return false; }
  CORBA::Long maxConnects() override { return 10; }
  CORBA::Long currentConnects() override { return 0; }
  CORBA::WStringSeq* getServices() override { return new CORBA::WStringSeq; }
  CORBA::Float getServiceSchema(const CORBA::WChar*) override { return 1.0f; }
  ImplServ::TEVSFactory::SeqObjects* newServices(const CORBA::WStringSeq&,
                                                 const CORBA::WStringSeq&) override {
    return new ImplServ::TEVSFactory::SeqObjects;
  }
};

}  // namespace nstest

#endif
