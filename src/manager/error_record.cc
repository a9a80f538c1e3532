// The last-error record of each thread on each handle.
//
// Records live in thread-local storage, keyed by the manager's serial
// number, so that reading one never waits for a call in progress. A
// thread's records of managers that were destroyed are dropped the next
// time the thread touches a record after a destruction, so what a thread
// keeps is bounded by the handles alive.
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "manager.h"
#include "messages.h"

namespace {

struct LiveManagers {
  std::mutex mutex;
  std::unordered_set<uint64_t> serials;
  // Counts destructions; a thread that saw another count prunes.
  std::atomic<uint64_t> destroyed{0};
};

LiveManagers& Live() {
  static LiveManagers* live = new LiveManagers;  // outlives every thread
  return *live;
}

struct ThreadRecords {
  uint64_t destroyedSeen = 0;
  std::unordered_map<uint64_t, ErrorRecord> records;
  // The record used last: a thread mostly works on one handle.
  uint64_t lastSerial = 0;
  ErrorRecord* last = nullptr;
};

thread_local ThreadRecords t_records;

ErrorRecord& RecordOf(uint64_t serial) {
  ThreadRecords& mine = t_records;
  LiveManagers& live = Live();
  const uint64_t destroyed = live.destroyed.load(std::memory_order_acquire);
  if (destroyed != mine.destroyedSeen) {
    std::lock_guard<std::mutex> lock(live.mutex);
    for (auto it = mine.records.begin(); it != mine.records.end();) {
      if (live.serials.count(it->first) == 0)
        it = mine.records.erase(it);
      else
        ++it;
    }
    mine.destroyedSeen = destroyed;
    mine.last = nullptr;
  }
  if (mine.last == nullptr || mine.lastSerial != serial) {
    // unordered_map keeps references to its elements valid across inserts.
    mine.last = &mine.records[serial];
    mine.lastSerial = serial;
  }
  return *mine.last;
}

}  // namespace

uint64_t NewManagerSerial() {
  static std::atomic<uint64_t> next{1};
  const uint64_t serial = next.fetch_add(1);
  LiveManagers& live = Live();
  std::lock_guard<std::mutex> lock(live.mutex);
  live.serials.insert(serial);
  return serial;
}

void ForgetManagerSerial(uint64_t serial) {
  LiveManagers& live = Live();
  std::lock_guard<std::mutex> lock(live.mutex);
  live.serials.erase(serial);
  live.destroyed.fetch_add(1, std::memory_order_release);
}

void CNSClientManager::Record(const Status& status) {
  ErrorRecord& record = RecordOf(m_serial);
  record.code = status.code();
  record.text = status.text();
}

ErrorRecord CNSClientManager::LastError() {
  ErrorRecord record = RecordOf(m_serial);
  if (record.text.isEmpty()) record.text = GetErrorMessage(record.code);
  return record;
}

SWCharString CNSClientManager::GetErrorMessage(uint32_t code) {
  return SResManager::LoadStringW(NS_ERROR_MESSAGE_BASE + code);
}
