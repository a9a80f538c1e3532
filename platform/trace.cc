// The trace facility: level and output from the environment, a test sink,
// and soft assertions. Thread-safe: the settings are guarded by one mutex
// and each line is written with a single call on the output stream.
#include "trace.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "decimal.h"

// Starts true, so STRACE writes nothing until settings are loaded; it is only a hint read relaxed,
// and ShouldTrace_slowpath re-checks under the mutex.
std::atomic<bool> g_traceIsOff{true};

namespace {

// All fields are read and written only under `mutex`.
struct TraceState {
  std::mutex mutex;
  int level = -1;           // highest level written to the output; -1: none
  FILE* output = nullptr;   // stderr or the trace file
  bool ownsOutput = false;  // true for a file we opened
  // Shared so that Emit can take a copy under the lock and call it after releasing it, even if
  // SetTraceSink replaces the sink meanwhile.
  std::shared_ptr<TraceSink> sink;
};

TraceState& State() {
  // Never destroyed: trace lines may be written from static destructors
  // and from threads that outlive main().
  static TraceState* state = new TraceState;
  return *state;
}

// Needs the mutex; tracing counts as off only when there is neither a level nor a sink.
void UpdateOffFlagLocked(TraceState& s) {
  g_traceIsOff.store(s.level < 0 && !s.sink, std::memory_order_relaxed);
}

// Rejects null, non-decimal and negative text; a level above INT_MAX is clamped, so "99999999999"
// means every level.
bool ParseLevel(const char* text, int& level) {
  if (text == nullptr) return false;
  long long v = 0;
  if (!ParseDecimal(text, v) || v < 0) return false;
  level = v > INT_MAX ? INT_MAX : static_cast<int>(v);
  return true;
}

void LoadSettingsLocked(TraceState& s) {
  // Closes a file opened by an earlier load and clears the level first, so a reload with no
  // variables set switches tracing off.
  if (s.ownsOutput && s.output != nullptr) std::fclose(s.output);
  s.output = nullptr;
  s.ownsOutput = false;
  s.level = -1;

  int level = -1;
  const char* levelText = std::getenv("NSCLIENT_TRACE");
  const bool hasLevel = ParseLevel(levelText, level);
  const char* file = std::getenv("NSCLIENT_TRACE_FILE");
  const bool hasFile = file != nullptr && *file != '\0';
  if (!hasLevel && !hasFile) {
    UpdateOffFlagLocked(s);
    return;
  }
  // A file alone switches every level on.
  s.level = hasLevel ? level : INT_MAX;
  s.output = stderr;
  if (hasFile) {
    // "a" appends to the file and the glibc "e" flag opens it close-on-exec.
    FILE* f = std::fopen(file, "ae");
    if (f != nullptr) {
      s.output = f;
      s.ownsOutput = true;
    } else {
      std::fprintf(stderr, "nsclient: cannot open trace file %s: %s; tracing to stderr\n", file,
                   std::strerror(errno));
    }
  }
  UpdateOffFlagLocked(s);
}

struct Loader {
  // Runs during static initialization of this file, reading the environment once.
  Loader() {
    TraceState& s = State();
    std::lock_guard<std::mutex> guard(s.mutex);
    LoadSettingsLocked(s);
  }
};
const Loader g_loader;

const char* BaseName(const char* path) {
  if (path == nullptr) return "";
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Writes one record to the sink (outside the lock, so that a sink may
// trace) and, when `toOutput`, to the trace output.
void Emit(const TraceRecord& record, bool force) {
  TraceState& s = State();
  std::shared_ptr<TraceSink> sink;
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    sink = s.sink;
    FILE* out = s.output;
    // A forced record, an assertion, is written to stderr even when tracing is off, and whatever
    // its level.
    if (out == nullptr && force) out = stderr;
    if (out != nullptr && (force || record.level <= s.level)) {
      char stamp[32];
      struct timespec ts;
      clock_gettime(CLOCK_REALTIME, &ts);
      struct tm tmv;
      gmtime_r(&ts.tv_sec, &tmv);
      std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tmv);
      std::string line;
      line.reserve(record.message.size() + 96);
      char head[160];
      // Milliseconds come from tv_nsec / 1000000; snprintf truncates the head to 159 characters
      // when the source name is long.
      std::snprintf(head, sizeof head, "%s.%03ldZ [%ld:%ld] L%d %s:%d ", stamp,
                    ts.tv_nsec / 1000000L, static_cast<long>(getpid()),
                    static_cast<long>(syscall(SYS_gettid)), record.level, record.source.c_str(),
                    record.line);
      line += head;
      line += record.message;
      line += '\n';
      // One fwrite under the mutex keeps lines from different threads from interleaving.
      std::fwrite(line.data(), 1, line.size(), out);
      std::fflush(out);
    }
  }
  // Called without the lock, so a sink that traces does not deadlock.
  if (sink && *sink) (*sink)(record);
}

}  // namespace

// With a sink every level counts, since the sink receives every line.
bool ShouldTrace_slowpath(int level, const char* /*source*/, int /*line*/) {
  TraceState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (s.sink) return true;
  return s.level >= 0 && level <= s.level;
}

// "%1" and "%2" do not advance the sequential count; the first "%s" or "%d" takes p1 and every
// later one p2, so "%s of %d" with "a" and "b" gives "a of b". Any other "%" is copied as it
// stands.
std::string STraceFormat(const char* message, const STraceParameter& p1,
                         const STraceParameter& p2) {
  std::string out;
  if (message == nullptr) return out;
  int sequential = 0;
  for (const char* c = message; *c != '\0'; ++c) {
    if (*c == '%') {
      const char n = c[1];
      if (n == '1' || n == '2') {
        out += (n == '1' ? p1 : p2).text();
        ++c;
        continue;
      }
      if (n == 's' || n == 'd') {
        out += (sequential++ == 0 ? p1 : p2).text();
        ++c;
        continue;
      }
      if (n == '%') {
        out += '%';
        ++c;
        continue;
      }
    }
    out += *c;
  }
  return out;
}

void STraceObj::write(const char* message, const STraceParameter& p1,
                      const STraceParameter& p2) const {
  // Only the base name of the source path is kept.
  TraceRecord record{m_level, BaseName(m_source), m_line, STraceFormat(message, p1, p2)};
  Emit(record, false);
}

bool ShouldAssert() { return true; }

void SAssert(const char* source, int line, const char* expression, const char* message) {
  std::string text = "ASSERT(";
  text += expression ? expression : "";
  text += ")";
  if (message != nullptr && *message != '\0') {
    text += ' ';
    text += message;
  }
  // Assertions always go out at level 0 and are forced past the level check.
  TraceRecord record{0, BaseName(source), line, text};
  Emit(record, true);
}

void SetTraceSink(TraceSink sink) {
  TraceState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  // An empty function removes the sink, which can switch tracing off again.
  if (sink)
    s.sink = std::make_shared<TraceSink>(std::move(sink));
  else
    s.sink.reset();
  UpdateOffFlagLocked(s);
}

void ReloadTraceSettings() {
  TraceState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  LoadSettingsLocked(s);
}

void SetTraceLevel(int level) {
  TraceState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  // Any negative level is stored as -1; an open trace file is kept, and stderr is used only when
  // there is no output yet.
  s.level = level < 0 ? -1 : level;
  if (s.level >= 0 && s.output == nullptr) s.output = stderr;
  UpdateOffFlagLocked(s);
}
