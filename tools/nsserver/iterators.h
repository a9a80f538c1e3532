// Binding iterators of nsserver: a table of listing snapshots keyed by
// iterator id, served by one default servant. Iterators unused for a while
// are dropped, and the table never holds more than a fixed number, so
// clients that never call destroy cannot exhaust the server.
#ifndef NSSERVER_ITERATORS_H
#define NSSERVER_ITERATORS_H

#include <omniORB4/CORBA.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>

#include "access.h"

class IteratorTable {
 public:
  IteratorTable(size_t maxIterators, std::chrono::seconds idleLimit);

  // Keeps `bindings` (taken over) for a new iterator; returns its id.
  uint64_t Add(CosNaming::BindingList* bindings);
  // Up to `count` more bindings into `out`; false when none was left.
  // OBJECT_NOT_EXIST when the iterator is gone.
  bool Next(uint64_t id, CORBA::ULong count, CosNaming::BindingList& out);
  void Destroy(uint64_t id);
  size_t Size() const;

 private:
  struct Entry {
    CosNaming::BindingList_var bindings;
    CORBA::ULong position = 0;
    std::chrono::steady_clock::time_point lastUse;
  };
  void Reap(std::chrono::steady_clock::time_point now);

  const size_t m_max;
  const std::chrono::seconds m_idleLimit;
  mutable std::mutex m_mutex;
  std::map<uint64_t, Entry> m_entries;
  uint64_t m_nextId = 1;
};

// The servant of every iterator (default servant of its POA); the object
// id is the iterator's id in decimal.
class IteratorServant : public virtual POA_CosNaming::BindingIterator {
 public:
  // next_one and next_n pass `gate`'s read check (a listing is read).
  IteratorServant(IteratorTable& table, PortableServer::Current_ptr current, Gate& gate);

  CORBA::Boolean next_one(CosNaming::Binding_out b) override;
  CORBA::Boolean next_n(CORBA::ULong how_many, CosNaming::BindingList_out bl) override;
  void destroy() override;

 private:
  uint64_t CurrentId();

  IteratorTable& m_table;
  PortableServer::Current_var m_current;
  Gate& m_gate;
};

#endif
