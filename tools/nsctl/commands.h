// The commands of nsctl. Each returns the exit status (0 or 1) or throws
// UsageError / Failure, which main turns into status 2 / 1.
#ifndef NSCTL_COMMANDS_H
#define NSCTL_COMMANDS_H

#include "cli.h"

namespace nsctl {

int RunHelp(Invocation& inv);
int RunFind(Invocation& inv);
int RunList(Invocation& inv);
int RunRegister(Invocation& inv);
int RunReregister(Invocation& inv);
int RunUnregister(Invocation& inv);
int RunRename(Invocation& inv);
int RunPublish(Invocation& inv);
int RunResolve(Invocation& inv);
int RunStatus(Invocation& inv);
int RunShutdown(Invocation& inv);
int RunPrune(Invocation& inv);

// publish waits for SIGINT and SIGTERM with sigwait: they are blocked in
// every thread, so this runs before the ORB and the library start theirs.
void BlockTerminationSignals();

}  // namespace nsctl

#endif
