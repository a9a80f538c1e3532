// A client process of the benchmark: one handle with its background
// thread, a number of registrations, and optionally threads that keep
// calling the library. Started by the driver as
//   nsclient_restore client --key KEY --context PATH --regs N
//                           [--threads N --call-ms MS] --log FILE
// It prints "ready pid=P node=N" once everything is registered and runs
// until SIGTERM or SIGINT.
#ifndef NSRESTORE_CLIENT_H
#define NSRESTORE_CLIENT_H

#include <string>

namespace nsrestore {

struct ClientOptions {
  std::string key;      // server key of the handle
  std::string context;  // dotted context of the registrations
  int regs = 0;
  int threads = 0;    // caller threads; 0: an idle process
  int callMs = 1000;  // pause of each caller between two calls
  std::string log;    // its call log
};

// Runs the client; the process's exit code.
int RunClient(const ClientOptions& options);

}  // namespace nsrestore

#endif
