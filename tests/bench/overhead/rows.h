// The measured parts of the benchmark, one function each.
#ifndef NSBENCH_ROWS_H
#define NSBENCH_ROWS_H

#include <cstddef>
#include <string>

#include "env.h"
#include "nsclient.h"
#include "report.h"

namespace nsbench {

// NS_Register, NS_Reregister and NS_Unregister of `count` names each
// against bind, rebind and unbind of as many other names in the same
// context.
void RunSingleOps(const Env& env, NSHandle handle, size_t count, Report& report);
// NS_ReregisterAll of a fresh handle holding `names` registrations against
// as many rebinds, `rounds` times.
void RunReregisterAll(const Env& env, size_t names, size_t rounds, Report& report);
// NS_FindNSItems over `names` registrations against a hand-written walk
// that makes the same remote calls, `rounds` times.
void RunSearch(const Env& env, NSHandle handle, size_t names, size_t rounds, Report& report);
// The background object check of `names` registrations against its raw
// calls, `rounds` times; then, with `stallNames` registrations, the
// longest wait of another caller of the handle while the check runs.
void RunObjectCheck(const Env& env, size_t names, size_t rounds, size_t stallNames, Report& report);
// Registers `total` names through one handle (each against a raw bind),
// and reports client memory per registration, the cost at the last
// registrations against the first thousand, and the cost curve.
void RunScale(const Env& env, size_t total, Report& report);
// Registers and withdraws `total` names, each used once, through one
// handle, and reports the client's heap at the end against the first
// thousand.
void RunChurn(const Env& env, size_t total, Report& report);

// `count` registrations on one side alone: "lib" (NS_Register), "raw"
// (bind with the call timeout) or "plain" (bind without a timeout); the
// handle is opened first in every case, so that the rest of a process's
// system calls are the same. False for an unknown side or a failure.
bool RunCallsOnly(const Env& env, const std::string& side, size_t count);

// A connected handle without background thread; throws when it cannot
// connect.
NSHandle OpenHandle(const Env& env);

}  // namespace nsbench

#endif
