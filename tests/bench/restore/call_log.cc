// Writing and reading the clients' call logs.
#include "call_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "nsclient.h"

namespace nsrestore {

// Opens the file for append (created with mode 0644 when missing) and sets close-on-exec, so child
// processes do not inherit the descriptor.
CallLogWriter::CallLogWriter(const std::string& path)
    : m_fd(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {
  if (m_fd < 0) throw std::runtime_error("cannot open call log " + path);
}

CallLogWriter::~CallLogWriter() { close(m_fd); }

void CallLogWriter::Write(const std::string& line) {
  // O_APPEND and one write per line: lines of several threads never mix.
  if (write(m_fd, line.data(), line.size()) < 0) {
  }
}

// Every call is counted. The longest duration is kept under a mutex because a double maximum
// cannot be updated with a simple fetch_add. Only failures, misses and successes over 1000 ms
// write a line; other successes return without writing.
void CallLogWriter::Call(double startMs, double durationMs, int result, unsigned code) {
  m_calls.fetch_add(1);
  {
    std::lock_guard<std::mutex> lock(m_maxMutex);
    if (durationMs > m_maxMs) m_maxMs = durationMs;
  }
  // 128 bytes leaves room for the longest event line, the fail line with three numbers.
  char line[128];
  // A lookup of one of its own names that finds nothing (no match, or
  // not found) is a miss: the name is not bound again yet.
  const bool miss = code == NS_OK || code == NS_ERR_NOT_FOUND;
  if (result != 1 && !miss) {
    m_fails.fetch_add(1);
    std::snprintf(line, sizeof line, "fail %.3f %u %.3f\n", startMs, code, durationMs);
  } else if (result != 1) {
    m_misses.fetch_add(1);
    std::snprintf(line, sizeof line, "miss %.3f %.3f\n", startMs, durationMs);
  } else if (durationMs > 1000) {
    std::snprintf(line, sizeof line, "long %.3f %.3f\n", startMs, durationMs);
  } else {
    return;
  }
  Write(line);
}

// The maximum is read under the same mutex as in Call. The three counters are loaded one at a
// time, so they agree with each other only once callers have stopped.
void CallLogWriter::Done() {
  double maxMs;
  {
    std::lock_guard<std::mutex> lock(m_maxMutex);
    maxMs = m_maxMs;
  }
  char line[160];
  std::snprintf(line, sizeof line, "done calls=%lu fails=%lu misses=%lu max_ms=%.3f\n",
                m_calls.load(), m_fails.load(), m_misses.load(), maxMs);
  Write(line);
}

// std::map keeps the codes in ascending order, so failures with codes 31, 7, 7 give "7:2 31:1".
std::string CodeCounts(const std::vector<CallEvent>& failures) {
  std::map<unsigned, int> counts;
  for (const CallEvent& e : failures) ++counts[e.code];
  std::string text;
  for (const auto& [code, n] : counts) {
    text += (text.empty() ? "" : " ") + std::to_string(code) + ":" + std::to_string(n);
  }
  return text.empty() ? "-" : text;
}

// Each line is tried against the four formats in turn, and lines matching none are skipped. A done
// line fills the log's totals instead of adding an event. A file that cannot be opened makes
// getline fail at once, giving an empty log.
CallLog ReadCallLog(const std::string& path) {
  CallLog log;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Zero-initialised, so miss and long events keep code 0 because their formats read no code.
    CallEvent e{};
    if (std::sscanf(line.c_str(), "fail %lf %u %lf", &e.startMs, &e.code, &e.durationMs) == 3) {
      e.type = 'f';
    } else if (std::sscanf(line.c_str(), "miss %lf %lf", &e.startMs, &e.durationMs) == 2) {
      e.type = 'm';
    } else if (std::sscanf(line.c_str(), "long %lf %lf", &e.startMs, &e.durationMs) == 2) {
      e.type = 'l';
    } else if (std::sscanf(line.c_str(), "done calls=%lu fails=%lu misses=%lu max_ms=%lf",
                           &log.calls, &log.fails, &log.misses, &log.maxMs) == 4) {
      log.done = true;
      continue;
    } else {
      continue;
    }
    log.events.push_back(e);
  }
  return log;
}

}  // namespace nsrestore
