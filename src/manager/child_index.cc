// The child index of the names-object tree: key hashing and the
// open-addressing table.
#include "child_index.h"

#include <new>

namespace {

constexpr uint32_t kFnvOffset = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;
constexpr size_t kFirstCapacity = 16;

uint64_t Slot(uint32_t hash, size_t position) {
  return static_cast<uint64_t>(hash) << 32 | (position + 1);
}

}  // namespace

uint32_t KeyHash(std::string_view key) {
  uint32_t h = kFnvOffset;
  for (unsigned char c : key) h = (h ^ c) * kFnvPrime;
  return h;
}

uint32_t KeyHash(std::string_view id, std::string_view kind) {
  uint32_t h = kFnvOffset;
  for (unsigned char c : id) h = (h ^ c) * kFnvPrime;
  h = (h ^ 0u) * kFnvPrime;
  for (unsigned char c : kind) h = (h ^ c) * kFnvPrime;
  return h;
}

void ChildIndex::Add(uint32_t hash, size_t position, size_t entries) {
  if (position >= UINT32_MAX) throw std::bad_alloc();
  // Keeps the table at most four fifths full.
  if (m_slots == nullptr || entries * 5 > Capacity() * 4) Grow(entries);
  size_t i = hash & m_mask;
  while (m_slots[i] != 0) i = (i + 1) & m_mask;
  m_slots[i] = Slot(hash, position);
}

size_t ChildIndex::SlotOf(uint32_t hash, size_t position) const {
  const uint64_t wanted = Slot(hash, position);
  for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
    if (m_slots[i] == wanted) return i;
    if (m_slots[i] == 0) return npos;
  }
}

void ChildIndex::Remove(uint32_t hash, size_t position) {
  if (m_slots == nullptr) return;
  size_t hole = SlotOf(hash, position);
  if (hole == npos) return;
  m_slots[hole] = 0;
  // Backward shift: every slot of the run after the hole that would no
  // longer be found from its home slot moves into the hole.
  for (size_t j = (hole + 1) & m_mask; m_slots[j] != 0; j = (j + 1) & m_mask) {
    const size_t home = static_cast<uint32_t>(m_slots[j] >> 32) & m_mask;
    // Distance from home to j and from home to the hole, going round.
    if (((j - home) & m_mask) >= ((hole - home) & m_mask)) {
      m_slots[hole] = m_slots[j];
      m_slots[j] = 0;
      hole = j;
    }
  }
}

void ChildIndex::Move(uint32_t hash, size_t from, size_t to) {
  if (m_slots == nullptr) return;
  const size_t i = SlotOf(hash, from);
  if (i != npos) m_slots[i] = Slot(hash, to);
}

void ChildIndex::Clear() {
  m_slots.reset();
  m_mask = 0;
}

void ChildIndex::Grow(size_t entries) {
  size_t capacity = m_slots == nullptr ? kFirstCapacity : Capacity() * 2;
  while (entries * 5 > capacity * 4) capacity *= 2;
  if (capacity - 1 > UINT32_MAX) throw std::bad_alloc();
  std::unique_ptr<uint64_t[]> slots(new uint64_t[capacity]());
  const uint32_t mask = static_cast<uint32_t>(capacity - 1);
  if (m_slots != nullptr) {
    for (size_t k = 0; k <= m_mask; ++k) {
      const uint64_t slot = m_slots[k];
      if (slot == 0) continue;
      size_t i = static_cast<uint32_t>(slot >> 32) & mask;
      while (slots[i] != 0) i = (i + 1) & mask;
      slots[i] = slot;
    }
  }
  m_slots = std::move(slots);
  m_mask = mask;
}
