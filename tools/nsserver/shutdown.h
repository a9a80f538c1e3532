// Shutdown requests of nsserver: SIGTERM and SIGINT (through a self-pipe,
// so the handler does nothing but write one byte) and killServer.
#ifndef NSSERVER_SHUTDOWN_H
#define NSSERVER_SHUTDOWN_H

namespace shutdown_request {

// Creates the pipe and installs the signal handlers; ignores SIGPIPE.
bool Install();
// Asks the main thread to stop with `exitCode`. Safe from any thread.
void Request(int exitCode);
// Blocks until a request arrives; returns its exit code.
int Wait();

}  // namespace shutdown_request

#endif
