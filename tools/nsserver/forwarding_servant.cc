// Forwarding of a short corbaloc key to a full reference.
#include "forwarding_servant.h"

ForwardingServant::ForwardingServant(CORBA::Object_ptr target)
    : m_target(CORBA::Object::_duplicate(target)) {}

CORBA::Boolean ForwardingServant::_dispatch(omniCallHandle&) {
  throw omniORB::LOCATION_FORWARD(CORBA::Object::_duplicate(m_target.in()), false);
}
