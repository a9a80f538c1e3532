// The server factory of nsserver (ImplServ::TEVSFactoryEx): hands out the
// root naming context as the name service and answers the state queries
// of a management server. newServiceEx's info text tells the client how
// the server saw it: "transport=ssl identity=alpha peer=giop:ssl:...".
#ifndef NSSERVER_FACTORY_SERVANT_H
#define NSSERVER_FACTORY_SERVANT_H

#include <omniORB4/CORBA.h>

#include <atomic>
#include <functional>
#include <string>

#include "access.h"
#include "implserv.hh"

class FactoryServant : public virtual POA_ImplServ::TEVSFactoryEx {
 public:
  // `requestShutdown` stops the server with the given exit code; killServer
  // passes `gate` first.
  FactoryServant(CORBA::Object_ptr rootContext, std::function<void(int)> requestShutdown,
                 Gate& gate);

  CORBA::Object_ptr newService(const CORBA::WChar* serviceType, const CORBA::WChar* args) override;
  CORBA::WChar* versionInfo() override;
  CORBA::WChar* getVersion() override;
  CORBA::WChar* startTime() override;
  CORBA::Float getTEVSchema() override;
  CORBA::Boolean isServerReady() override;
  CORBA::Boolean isServerShutdownPending() override;
  CORBA::Object_ptr newBrowser(const CORBA::WChar* browserType, const CORBA::WChar* args) override;
  void killServer(CORBA::UShort exitCode) override;
  CORBA::Boolean isShareable() override;
  CORBA::Boolean isTerminateOnIdle() override;
  CORBA::Long maxConnects() override;
  CORBA::Long currentConnects() override;
  CORBA::WStringSeq* getServices() override;
  CORBA::Float getServiceSchema(const CORBA::WChar* serviceType) override;
  ImplServ::TEVSFactory::SeqObjects* newServices(const CORBA::WStringSeq& serviceTypes,
                                                 const CORBA::WStringSeq& args) override;
  CORBA::Object_ptr newServiceEx(const CORBA::WChar* serviceType, const CORBA::WChar* args,
                                 const char* options, CORBA::String_out info) override;
  ImplServ::TEVSFactory::SeqObjects* newServicesEx(const CORBA::WStringSeq& serviceTypes,
                                                   const CORBA::WStringSeq& args,
                                                   const CORBA::WStringSeq& options,
                                                   CORBA::StringSeq_out info) override;

 private:
  // The service of one type, or connection_failure.
  CORBA::Object_ptr ServiceFor(const CORBA::WChar* serviceType);

  CORBA::Object_var m_root;
  std::function<void(int)> m_requestShutdown;
  std::wstring m_startTime;
  std::atomic<long> m_connects{0};
  std::atomic<bool> m_shutdownPending{false};
  Gate& m_gate;
};

#endif
