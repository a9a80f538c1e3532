// Shutdown requests of nsserver: SIGTERM and SIGINT (taken by a thread
// that waits for them) and killServer, both through a self-pipe.
#ifndef NSSERVER_SHUTDOWN_H
#define NSSERVER_SHUTDOWN_H

namespace shutdown_request {

// Creates the pipe, blocks SIGTERM and SIGINT in the calling thread (call
// it before any other thread starts) and starts the thread that waits for
// them; ignores SIGPIPE.
bool Install();
// Asks the main thread to stop with `exitCode`. Safe from any thread.
void Request(int exitCode);
// Blocks until a request arrives; returns its exit code.
int Wait();

}  // namespace shutdown_request

#endif
