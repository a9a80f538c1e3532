// nsserver over TLS: the ORB endpoints for the chosen transports, and the
// certificates, key and verify mode handed to omniORB's SSL transport
// before the ORB starts.
#ifndef NSSERVER_TLS_H
#define NSSERVER_TLS_H

#include <string>
#include <vector>

#include "options.h"

// Environment variable that holds the pass phrase of the server's key.
constexpr char kKeyPasswordVariable[] = "NSSERVER_TLS_KEY_PASSWORD";

// -ORBendPoint and -ORBendPointPublish arguments: giop:tcp on the port
// without --tls; with it giop:ssl on the port, and giop:tcp on
// --plain-port when one is given.
std::vector<std::string> EndpointArguments(const ServerOptions& options);

// With --tls, configures omniORB's SSL context (CA file, certificate, key,
// its pass phrase from kKeyPasswordVariable, and whether clients must show
// a certificate); false with a message when a file cannot be read. Call
// before ORB_init. Nothing happens without --tls.
bool ConfigureTls(const ServerOptions& options, std::string& error);

#endif
