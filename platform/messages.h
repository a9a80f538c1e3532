// The message texts and the system log.
#ifndef NSCLIENT_PLATFORM_MESSAGES_H
#define NSCLIENT_PLATFORM_MESSAGES_H

#include <functional>
#include <string>
#include <vector>

#include "swstring.h"

namespace SResManager {
// The English text of message `id`; for an unknown id a generic text that
// names the id. Ids served: 47520 + c (standard text of error code c) for c
// in {0, 2, 7, 21, 26, 31..37, 44, 45, 47, 48}, 33000 ("%1"), 48104, 48105
// (with "%1") and 49964. The table is constant: no set-up, any thread.
SWCharString LoadStringW(unsigned id);
}  // namespace SResManager

// Writes one system log entry made of the text of message `id` with up to
// ten strings filling "%1".."%10" (level 0 error, 1 warning, 2 notice, more
// info; facility user, tag "nsclient"). It speaks the syslog protocol to
// /dev/log ($NSCLIENT_SYSLOG_SOCKET when set) over a non-blocking datagram socket: without a log daemon, or
// with one that does not keep up, the entry is dropped and the call never
// blocks. The entry is also traced at level 1 and given to the sink.
void SLog(int level, int category, unsigned id, const std::vector<SWCharString>& strings = {});

// Test hook: receives every SLog entry (level, category, id, strings).
using SLogSink = std::function<void(int, int, unsigned, const std::vector<SWCharString>&)>;
void SetSLogSink(SLogSink sink);
// Test hook: the datagram socket that SLog writes to (empty: the default,
// $NSCLIENT_SYSLOG_SOCKET when set, else /dev/log).
void SetSLogSocketPath(const std::string& path);

#endif
