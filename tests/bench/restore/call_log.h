// The log a client process keeps of its own library calls, and its reading
// by the driver. One line per event, written with one write(2) each:
//   fail T_MS CODE DUR_MS   a call failed with error CODE
//   miss T_MS DUR_MS        a lookup of one of its own names found nothing
//                           (no match, or code 37: not found)
//   long T_MS DUR_MS        a successful call that took over a second
//   done calls=N fails=N misses=N max_ms=X
// T_MS is the monotonic time the call started, DUR_MS its duration.
#ifndef NSRESTORE_CALL_LOG_H
#define NSRESTORE_CALL_LOG_H

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace nsrestore {

class CallLogWriter {
 public:
  // Appends to `path`; throws std::runtime_error when it cannot be opened.
  explicit CallLogWriter(const std::string& path);
  ~CallLogWriter();
  CallLogWriter(const CallLogWriter&) = delete;
  CallLogWriter& operator=(const CallLogWriter&) = delete;

  // Records one lookup: result 1 found, 0 not; `code` its error code (0
  // with result 0: nothing matched). Thread-safe.
  void Call(double startMs, double durationMs, int result, unsigned code);
  // Writes the done line.
  void Done();

 private:
  void Write(const std::string& line);

  int m_fd;
  std::atomic<unsigned long> m_calls{0}, m_fails{0}, m_misses{0};
  std::mutex m_maxMutex;
  double m_maxMs = 0;
};

struct CallEvent {
  char type;  // 'f' fail, 'm' miss, 'l' long
  double startMs;
  double durationMs;
  unsigned code;
};

// "7:3 31:1": how many failures had each error code; "-" for none.
std::string CodeCounts(const std::vector<CallEvent>& failures);

struct CallLog {
  std::vector<CallEvent> events;
  bool done = false;  // the done line was read
  unsigned long calls = 0, fails = 0, misses = 0;
  double maxMs = 0;
};

// Reads a client's log; an unreadable file gives an empty log.
CallLog ReadCallLog(const std::string& path);

}  // namespace nsrestore

#endif
