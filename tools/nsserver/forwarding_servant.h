// The servant of nsserver's short corbaloc keys ("NameService" and the
// factory's key): it forwards every request, _is_a included, to the
// object's full reference. A reference a client builds from a corbaloc
// URL carries no code set information, so without the forward the client
// would talk ISO-8859-1 to the root and could not send wide strings to
// the factory; after it, the client uses the full reference, which
// advertises the server's code sets.
#ifndef NSSERVER_FORWARDING_SERVANT_H
#define NSSERVER_FORWARDING_SERVANT_H

#include <omniORB4/CORBA.h>

class ForwardingServant : public virtual PortableServer::ServantBase {
 public:
  explicit ForwardingServant(CORBA::Object_ptr target);
  CORBA::Boolean _dispatch(omniCallHandle& handle) override;

 private:
  CORBA::Object_var m_target;
};

#endif
