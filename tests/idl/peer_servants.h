// Servants that the loopback peer process serves to the interface tests:
// a factory that fails on purpose, a DSI object that answers every request
// with a fixed user exception, and a binding listener that blocks.
#ifndef NSCLIENT_TESTS_IDL_PEER_SERVANTS_H
#define NSCLIENT_TESTS_IDL_PEER_SERVANTS_H

#include <omniORB4/CORBA.h>

#include <string>

#include "implserv.hh"
#include "nsext.hh"

namespace idltest {

// Encodes the members of a connection_failure as the arguments of
// newService, so that one servant can raise any combination:
// serviceType = "<errNum>:<severity>", args = reason.
std::wstring EncodeFailureRequest(CORBA::Short errNum, TEV::severity severity);

// Implements every TEVSFactory operation; newService raises the
// connection_failure its arguments describe, killServer raises a
// connection_failure although the operation declares none, the rest
// answer neutral values. Base is the skeleton (TEVSFactory or Ex).
template <class Base>
class FailingFactoryT : public Base {
 public:
  CORBA::Object_ptr newService(const CORBA::WChar* serviceType, const CORBA::WChar* args) override;
  CORBA::WChar* versionInfo() override { return CORBA::wstring_dup(L"test"); }
  CORBA::WChar* getVersion() override { return CORBA::wstring_dup(L"3.1"); }
  CORBA::WChar* startTime() override { return CORBA::wstring_dup(L""); }
  CORBA::Float getTEVSchema() override { return 0; }
  CORBA::Boolean isServerReady() override { return true; }
  CORBA::Boolean isServerShutdownPending() override { return false; }
  CORBA::Object_ptr newBrowser(const CORBA::WChar*, const CORBA::WChar*) override {
    return CORBA::Object::_nil();
  }
  void killServer(CORBA::UShort exitCode) override;
  CORBA::Boolean isShareable() override { return true; }
  CORBA::Boolean isTerminateOnIdle() override { return false; }
  CORBA::Long maxConnects() override { return 0; }
  CORBA::Long currentConnects() override { return 0; }
  CORBA::WStringSeq* getServices() override { return new CORBA::WStringSeq; }
  CORBA::Float getServiceSchema(const CORBA::WChar*) override { return 0; }
  ImplServ::TEVSFactory::SeqObjects* newServices(const CORBA::WStringSeq&,
                                                 const CORBA::WStringSeq&) override {
    return new ImplServ::TEVSFactory::SeqObjects;
  }
};

using FailingFactory = FailingFactoryT<POA_ImplServ::TEVSFactory>;

class FailingFactoryEx : public FailingFactoryT<POA_ImplServ::TEVSFactoryEx> {
 public:
  CORBA::Object_ptr newServiceEx(const CORBA::WChar*, const CORBA::WChar*, const char*,
                                 CORBA::String_out info) override {
    info = CORBA::string_dup("");
    return CORBA::Object::_nil();
  }
  ImplServ::TEVSFactory::SeqObjects* newServicesEx(const CORBA::WStringSeq&,
                                                   const CORBA::WStringSeq&,
                                                   const CORBA::WStringSeq&,
                                                   CORBA::StringSeq_out info) override {
    info = new CORBA::StringSeq;
    return new ImplServ::TEVSFactory::SeqObjects;
  }
};

// Dynamic servant that claims the interface repoId and answers every
// request it can read the arguments of with a user-exception reply
// carrying `reply`, whatever the operation declares.
class ScriptedServant : public PortableServer::DynamicImplementation {
 public:
  ScriptedServant(CORBA::ORB_ptr orb, const char* repoId, const CORBA::Any& reply);
  void invoke(CORBA::ServerRequest_ptr request) override;
  char* _primary_interface(const PortableServer::ObjectId&, PortableServer::POA_ptr) override;

 private:
  CORBA::ORB_var orb_;
  std::string repoId_;
  CORBA::Any reply_;
};

// Binding listener whose every operation reports its start on
// `enteredFd` and then blocks until a byte (or end of file) arrives on
// `releaseFd`.
class BlockingListener : public POA_CosNaming::BindingListener {
 public:
  BlockingListener(int enteredFd, int releaseFd);
  void context_added(CosNaming::NamingContext_ptr, const CosNaming::NameComponent&) override {
    Block();
  }
  void context_removed(CosNaming::NamingContext_ptr, const CosNaming::NameComponent&) override {
    Block();
  }
  void context_changed(CosNaming::NamingContext_ptr, const CosNaming::NameComponent&) override {
    Block();
  }
  void object_added(CosNaming::NamingContext_ptr, const CosNaming::NameComponent&) override {
    Block();
  }
  void object_removed(CosNaming::NamingContext_ptr, const CosNaming::NameComponent&) override {
    Block();
  }
  void object_changed(CosNaming::NamingContext_ptr, const CosNaming::NameComponent&) override {
    Block();
  }

 private:
  void Block();
  int enteredFd_;
  int releaseFd_;
};

}  // namespace idltest

#endif
