// Servants served by the loopback peer process (see peer_servants.h).
#include "peer_servants.h"

#include <unistd.h>

#include <cwchar>

namespace idltest {

// For example, errNum -7 with severity sev_error becomes L"-7:" followed by that enumerator's
// integer value.
std::wstring EncodeFailureRequest(CORBA::Short errNum, TEV::severity severity) {
  return std::to_wstring(errNum) + L":" + std::to_wstring(static_cast<int>(severity));
}

template <class Base>
CORBA::Object_ptr FailingFactoryT<Base>::newService(const CORBA::WChar* serviceType,
                                                    const CORBA::WChar* args) {
  wchar_t* rest = nullptr;
  // wcstol stops at the first character that is not a digit, leaving rest on the ':'. Without a
  // ':', the severity is 0.
  long errNum = std::wcstol(serviceType, &rest, 10);
  long severity = (rest && *rest == L':') ? std::wcstol(rest + 1, nullptr, 10) : 0;
  // args is passed as the reason, so the caller's second argument comes back as the exception's
  // reason.
  throw ImplServ::TEVSFactory::connection_failure(static_cast<CORBA::Short>(errNum),
                                                  static_cast<TEV::severity>(severity), args);
}

template <class Base>
void FailingFactoryT<Base>::killServer(CORBA::UShort) {
  // Not declared by killServer: the server side must not pass it on as is.
  throw ImplServ::TEVSFactory::connection_failure(1, TEV::sev_fatal, L"killServer");
}

// The member templates are defined only in this file. The two skeleton bases used by the header
// are therefore instantiated here.
template class FailingFactoryT<POA_ImplServ::TEVSFactory>;
template class FailingFactoryT<POA_ImplServ::TEVSFactoryEx>;

ScriptedServant::ScriptedServant(CORBA::ORB_ptr orb, const char* repoId, const CORBA::Any& reply)
    : orb_(CORBA::ORB::_duplicate(orb)), repoId_(repoId), reply_(reply) {}

// A DSI servant must describe the in parameters with matching types before the request can be
// read. The list mirrors each accepted operation's signature with placeholder values, and any
// other operation raises BAD_OPERATION with COMPLETED_NO.
void ScriptedServant::invoke(CORBA::ServerRequest_ptr request) {
  const std::string op = request->operation();
  CORBA::NVList_ptr args;
  orb_->create_list(0, args);
  CORBA::Any value;
  if (op == "resolve" || op == "unbind") {
    value <<= CosNaming::Name();
    args->add_value("n", value, CORBA::ARG_IN);
  } else if (op == "killServer") {
    value <<= CORBA::UShort(0);
    args->add_value("exitCode", value, CORBA::ARG_IN);
  } else if (op == "newService" || op == "newBrowser") {
    value <<= static_cast<const CORBA::WChar*>(L"");
    args->add_value("type", value, CORBA::ARG_IN);
    args->add_value("args", value, CORBA::ARG_IN);
  } else {
    CORBA::release(args);
    throw CORBA::BAD_OPERATION(0, CORBA::COMPLETED_NO);
  }
  // set_exception turns reply_ into a user-exception reply for every accepted operation, whatever
  // exceptions that operation declares.
  request->arguments(args);  // the request owns the list from here on
  request->set_exception(reply_);
}

char* ScriptedServant::_primary_interface(const PortableServer::ObjectId&,
                                          PortableServer::POA_ptr) {
  return CORBA::string_dup(repoId_.c_str());
}

BlockingListener::BlockingListener(int enteredFd, int releaseFd)
    : enteredFd_(enteredFd), releaseFd_(releaseFd) {}

// If the entry byte cannot be written, Block returns at once. Otherwise read blocks until a
// release byte or end of file arrives, and it is retried only while it fails.
void BlockingListener::Block() {
  char c = 'e';
  if (write(enteredFd_, &c, 1) != 1) return;
  while (read(releaseFd_, &c, 1) < 0) {
  }
}

}  // namespace idltest
