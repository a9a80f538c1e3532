// The object that the benchmark registers: a servant of the benchmark
// process, so that registering it never asks another process what it is.
#ifndef NSBENCH_SERVANT_H
#define NSBENCH_SERVANT_H

#include <omniORB4/CORBA.h>

namespace nsbench {

// A reference to an empty binding iterator served by this process.
CORBA::Object_ptr LocalObject();

}  // namespace nsbench

#endif
