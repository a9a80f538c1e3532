// Everything a test needs to run against real name servers.
#ifndef NSTEST_HARNESS_H
#define NSTEST_HARNESS_H

#include "nstest/child_process.h"
#include "nstest/orb.h"
#include "nstest/servers.h"
#include "nstest/wait.h"

#endif
