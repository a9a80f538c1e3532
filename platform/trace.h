// Tracing and soft assertions.
//
// Tracing is off by default. NSCLIENT_TRACE=<level> switches it on for
// trace lines of that level and below (0 is the most important); the lines
// go to stderr, or to the file named by NSCLIENT_TRACE_FILE (appended to;
// that variable alone switches every level on). Both are read at start-up
// and by ReloadTraceSettings(). Tests can install a sink that receives
// every line regardless of those settings.
// Soft assertions report a failed condition through the trace facility
// (always, at level 0, as "ASSERT(<expr>) <message>") and let execution go
// on: they reach the sink when one is set, and the trace output, which is
// stderr when tracing is off.
// Line format: "<UTC time> [<pid>:<tid>] L<level> <source>:<line> <text>".
// Every function here is thread-safe; a sink may itself trace.
#ifndef NSCLIENT_PLATFORM_TRACE_H
#define NSCLIENT_PLATFORM_TRACE_H

#include <atomic>
#include <functional>
#include <string>

#include "swstring.h"

// True while no trace line can be written (no level set, no sink).
extern std::atomic<bool> g_traceIsOff;

bool ShouldTrace_slowpath(int level, const char* source, int line);

// One "%1"/"%2" or "%s"/"%d" value of a trace line.
class STraceParameter {
 public:
  STraceParameter() = default;
  STraceParameter(const char* text) : m_text(text ? text : "") {}                 // NOLINT
  STraceParameter(const std::string& text) : m_text(text) {}                      // NOLINT
  STraceParameter(const SWCharString& text) : m_text(text.toUtf8()) {}            // NOLINT
  STraceParameter(const char16_t* text) : m_text(SWCharString(text).toUtf8()) {}  // NOLINT
  STraceParameter(int v) : m_text(std::to_string(v)) {}                           // NOLINT
  STraceParameter(unsigned v) : m_text(std::to_string(v)) {}                      // NOLINT
  STraceParameter(long v) : m_text(std::to_string(v)) {}                          // NOLINT
  STraceParameter(unsigned long v) : m_text(std::to_string(v)) {}                 // NOLINT
  const std::string& text() const { return m_text; }

 private:
  std::string m_text;
};

// Formats a message, filling "%1"/"%s"/"%d" with the first parameter and
// "%2" or the second "%s"/"%d" with the second.
std::string STraceFormat(const char* message, const STraceParameter& p1 = STraceParameter(),
                         const STraceParameter& p2 = STraceParameter());

// Writes one formatted trace line.
class STraceObj {
 public:
  STraceObj(int level, const char* source, int line)
      : m_level(level), m_source(source), m_line(line) {}
  void write(const char* message, const STraceParameter& p1 = STraceParameter(),
             const STraceParameter& p2 = STraceParameter()) const;

 private:
  int m_level;
  const char* m_source;
  int m_line;
};

#define STRACE(level, source, ...)                               \
  do {                                                           \
    if (!g_traceIsOff.load(std::memory_order_relaxed) &&         \
        ShouldTrace_slowpath((level), (source), __LINE__))       \
      STraceObj((level), (source), __LINE__).write(__VA_ARGS__); \
  } while (0)

// Soft assertions.
bool ShouldAssert();
void SAssert(const char* source, int line, const char* expression, const char* message = nullptr);

// Reports `expression` (its text) when `cond` is false, then goes on.
#define SOFT_ASSERT(cond, source, expression, ...)                                           \
  do {                                                                                       \
    if (!(cond) && ShouldAssert()) SAssert((source), __LINE__, (expression), ##__VA_ARGS__); \
  } while (0)

// A trace line as delivered to a sink.
struct TraceRecord {
  int level;
  std::string source;
  int line;
  std::string message;  // formatted; an assertion is "ASSERT(<expr>) <message>"
};
using TraceSink = std::function<void(const TraceRecord&)>;
// Installs (or, with an empty function, removes) a process-wide sink.
void SetTraceSink(TraceSink sink);
// Re-reads NSCLIENT_TRACE and NSCLIENT_TRACE_FILE.
void ReloadTraceSettings();
// Sets the highest level written (negative: none), to the trace file when
// one is open, else to stderr.
void SetTraceLevel(int level);

#endif
