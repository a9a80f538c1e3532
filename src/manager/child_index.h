// ChildIndex: finds a node's child by its name ignoring case without
// keeping a copy of any name. It is an open-addressing hash table (linear
// probing) whose slots hold a child's folded-name hash and its position in
// the node's child list; the names themselves are compared in the list.
// Children are only ever added, never removed.
#ifndef NSCLIENT_MANAGER_CHILD_INDEX_H
#define NSCLIENT_MANAGER_CHILD_INDEX_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "namepath.h"

// One name component as a pair of character ranges; no copy is made.
struct ComponentView {
  const char16_t* id;
  size_t idLength;
  const char16_t* kind;
  size_t kindLength;
};

// A hash of the case-folded id and kind: components that are equal
// ignoring case (FoldCase per unit) have the same hash.
uint32_t FoldedHash(const ComponentView& c);
uint32_t FoldedHash(const NamePath& name);
// True when `c` and `name` are equal ignoring case, as KeysEqualNoCase.
bool EqualNoCase(const ComponentView& c, const NamePath& name);

class ChildIndex {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  bool IsBuilt() const { return m_slots != nullptr; }
  // The position of the child with `hash` for which `matches(position)`
  // holds, or npos. Only candidates with the same hash are compared.
  template <typename Matches>
  size_t Find(uint32_t hash, Matches&& matches) const {
    if (m_slots == nullptr) return npos;
    for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
      const uint64_t slot = m_slots[i];
      if (slot == 0) return npos;
      if (static_cast<uint32_t>(slot >> 32) == hash) {
        const size_t position = static_cast<uint32_t>(slot) - 1;
        if (matches(position)) return position;
      }
    }
  }
  // Records the child at `position` (its count of entries is `position`
  // before the call) with `hash`; may throw std::bad_alloc, leaving the
  // index as it was.
  void Add(uint32_t hash, size_t position);

 private:
  void Grow(size_t entries);

  std::unique_ptr<uint64_t[]> m_slots;  // 0: empty; else hash << 32 | position + 1
  uint32_t m_mask = 0;                  // capacity - 1; the capacity is a power of two
};

#endif
