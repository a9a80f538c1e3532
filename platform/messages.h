// Localised message texts, the system log, and their life brackets.
#ifndef NSCLIENT_PLATFORM_MESSAGES_H
#define NSCLIENT_PLATFORM_MESSAGES_H

#include <functional>
#include <vector>

#include "swstring.h"

namespace SResManager {
void Initialize();
void Terminate();
// The English text of message `id`; a generic text for an unknown id.
SWCharString LoadStringW(unsigned id, int language);
}  // namespace SResManager

namespace SLogger {
void Initialize();
void Terminate();
}  // namespace SLogger

// Writes one system log entry (syslog) made of the text of message `id`
// with up to ten strings; never blocks, also without a log daemon.
void SLog(int level, int category, unsigned id, const std::vector<SWCharString>& strings = {});

// Test hook: receives every SLog entry (level, category, id, strings).
using SLogSink = std::function<void(int, int, unsigned, const std::vector<SWCharString>&)>;
void SetSLogSink(SLogSink sink);

#endif
