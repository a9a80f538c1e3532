// Binding iterator snapshots and their servant.
#include "iterators.h"

#include <cstdlib>
#include <string>

#include "object_ids.h"

IteratorTable::IteratorTable(size_t maxIterators, std::chrono::seconds idleLimit)
    : m_max(maxIterators), m_idleLimit(idleLimit) {}

// Runs under m_mutex, which Add holds. It first drops every entry idle past the limit, then evicts
// least recently used entries until a slot is free. That keeps the table at m_max or fewer once
// Add inserts: with m_max 3 and three fresh entries, one is evicted and Add brings the count back
// to 3.
void IteratorTable::Reap(std::chrono::steady_clock::time_point now) {
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    if (now - it->second.lastUse > m_idleLimit) {
      it = m_entries.erase(it);
    } else {
      ++it;
    }
  }
  while (m_entries.size() >= m_max) {
    auto oldest = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    }
    m_entries.erase(oldest);
  }
}

uint64_t IteratorTable::Add(CosNaming::BindingList* bindings) {
  auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lock(m_mutex);
  Reap(now);
  // Ids start at 1 and are never reused, so a stale id cannot reach a newer snapshot.
  uint64_t id = m_nextId++;
  Entry& e = m_entries[id];
  e.bindings = bindings;
  e.lastUse = now;
  return id;
}

bool IteratorTable::Next(uint64_t id, CORBA::ULong count, CosNaming::BindingList& out) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_entries.find(id);
  if (it == m_entries.end()) throw CORBA::OBJECT_NOT_EXIST(0, CORBA::COMPLETED_NO);
  Entry& e = it->second;
  // Each call renews the idle time, keeping the iterator from Reap.
  e.lastUse = std::chrono::steady_clock::now();
  // Example: 5 bindings at position 3 with count 10 give n 2 and position 5. The next call gives n
  // 0, an empty out and false.
  CORBA::ULong left = e.bindings->length() - e.position;
  CORBA::ULong n = count < left ? count : left;
  out.length(n);
  for (CORBA::ULong i = 0; i < n; ++i) out[i] = e.bindings[e.position + i];
  e.position += n;
  return n > 0;
}

void IteratorTable::Destroy(uint64_t id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // An iterator already destroyed or reaped counts as missing.
  if (m_entries.erase(id) == 0) throw CORBA::OBJECT_NOT_EXIST(0, CORBA::COMPLETED_NO);
}

size_t IteratorTable::Size() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_entries.size();
}

IteratorServant::IteratorServant(IteratorTable& table, PortableServer::Current_ptr current,
                                 Gate& gate)
    : m_table(table), m_current(PortableServer::Current::_duplicate(current)), m_gate(gate) {}

uint64_t IteratorServant::CurrentId() {
  PortableServer::ObjectId_var oid = m_current->get_object_id();
  uint64_t id = 0;
  // An object id that does not parse as a number is treated as a missing iterator.
  if (!ParseNumericObjectId(oid.in(), id)) throw CORBA::OBJECT_NOT_EXIST(0, CORBA::COMPLETED_NO);
  return id;
}

CORBA::Boolean IteratorServant::next_one(CosNaming::Binding_out b) {
  // The gate check comes before the table, so a refused request neither reads nor renews the
  // iterator.
  m_gate.ReadListing("next_one");
  CosNaming::BindingList one;
  bool found = m_table.Next(CurrentId(), 1, one);
  CosNaming::Binding_var result = new CosNaming::Binding;
  if (found) {
    result.inout() = one[0];
  } else {
    // Nothing left: an empty binding, with a defined type for marshalling.
    result->binding_type = CosNaming::nobject;
  }
  b = result._retn();
  return found;
}

CORBA::Boolean IteratorServant::next_n(CORBA::ULong how_many, CosNaming::BindingList_out bl) {
  // A request for no bindings at all is a client error.
  if (how_many == 0) throw CORBA::BAD_PARAM(0, CORBA::COMPLETED_NO);
  m_gate.ReadListing("next_n");
  CosNaming::BindingList_var list = new CosNaming::BindingList;
  bool found = m_table.Next(CurrentId(), how_many, list.inout());
  bl = list._retn();
  return found;
}

void IteratorServant::destroy() { m_table.Destroy(CurrentId()); }
