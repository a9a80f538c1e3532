// The port nsserver listens on, checked before omniORB starts: whether
// it is in use, and a free one for --port 0.
#ifndef NSSERVER_LISTEN_PORT_H
#define NSSERVER_LISTEN_PORT_H

#include <string>

// True when a listening socket could not be bound on `address`:`port`
// because another one holds it (EADDRINUSE). Binds with SO_REUSEADDR, as
// omniORB does, so a port whose old connections linger is not "in use".
bool PortInUse(const std::string& address, int port);

// A port the system gives for `address` (bound and released here; omniORB
// binds it right after). 0 when none can be had; `avoid` is never given.
int PickFreePort(const std::string& address, int avoid);

// Writes `port` and a newline to `path` (through a temporary file and a
// rename, so that a reader never sees half of it); false on failure.
bool WriteReadyFile(const std::string& path, int port);

#endif
