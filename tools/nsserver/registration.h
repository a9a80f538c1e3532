// The factory entries nsserver binds at start: one per server of its
// cluster (itself and every --member) one level below the server-ID path
// of the management servers, with the server kind as kind.
#ifndef NSSERVER_REGISTRATION_H
#define NSSERVER_REGISTRATION_H

#include <omniORB4/CORBA.h>

#include <string>

#include "naming_graph.h"
#include "options.h"

// The name of the entry of the server at host:port; with a cluster its
// machine name is "cluster@host:port".
CosNaming::Name FactoryEntryName(const std::string& cluster, const std::string& host, int port);

// Binds the server's own entry (to `ownFactory`) and one per member (to the
// member's corbaloc factory reference, which needs no contact).
void RegisterFactories(NamingGraph& graph, CORBA::ORB_ptr orb, const ServerOptions& options,
                       CORBA::Object_ptr ownFactory);

#endif
