// ChildIndex: finds a node's child by the exact key of its name without
// keeping a copy of any name. It is an open-addressing hash table (linear
// probing, backward-shift deletion) whose slots hold a child's key hash and
// its position in the node's child list; the names themselves are compared
// in the list.
#ifndef NSCLIENT_MANAGER_CHILD_INDEX_H
#define NSCLIENT_MANAGER_CHILD_INDEX_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// FNV-1a of a child's key (its exact wire id, a zero byte and its kind);
// the second form hashes the same bytes without joining them.
uint32_t KeyHash(std::string_view key);
uint32_t KeyHash(std::string_view id, std::string_view kind);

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
  // Records the child at `position` with `hash`; `entries` is the number of
  // children once it is added. May throw std::bad_alloc, leaving the index
  // as it was.
  void Add(uint32_t hash, size_t position, size_t entries);
  // Forgets the child at `position` (recorded with `hash`).
  void Remove(uint32_t hash, size_t position);
  // The child recorded with `hash` at `from` is now at `to`.
  void Move(uint32_t hash, size_t from, size_t to);
  // Drops the table.
  void Clear();
  // Slots in the table (0 when not built).
  size_t Capacity() const { return m_slots == nullptr ? 0 : static_cast<size_t>(m_mask) + 1; }

 private:
  void Grow(size_t entries);
  size_t SlotOf(uint32_t hash, size_t position) const;

  std::unique_ptr<uint64_t[]> m_slots;  // 0: empty; else hash << 32 | position + 1
  uint32_t m_mask = 0;                  // capacity - 1; the capacity is a power of two
};

#endif
