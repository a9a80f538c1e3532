// The child index of the names-object tree: folded-name hashing and the
// open-addressing table.
#include "child_index.h"

#include <new>

#include "swstring.h"

namespace {

constexpr uint32_t kFnvOffset = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;
constexpr size_t kFirstCapacity = 16;

uint32_t Mix(uint32_t h, char16_t unit) {
  h = (h ^ (unit & 0xFFu)) * kFnvPrime;
  return (h ^ (unit >> 8)) * kFnvPrime;
}

uint32_t HashRanges(const char16_t* id, size_t idLength, const char16_t* kind, size_t kindLength) {
  uint32_t h = kFnvOffset;
  for (size_t i = 0; i < idLength; ++i) h = Mix(h, FoldCase(id[i]));
  // A unit no folded text contains keeps ("ab", "") apart from ("a", "b").
  h = Mix(h, 0xFFFF);
  for (size_t i = 0; i < kindLength; ++i) h = Mix(h, FoldCase(kind[i]));
  return h;
}

bool RangeEqualNoCase(const char16_t* a, size_t length, const std::u16string& b) {
  if (length != b.size()) return false;
  for (size_t i = 0; i < length; ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

}  // namespace

uint32_t FoldedHash(const ComponentView& c) {
  return HashRanges(c.id, c.idLength, c.kind, c.kindLength);
}

uint32_t FoldedHash(const NamePath& name) {
  return HashRanges(name.id.c_str(), name.id.length(), name.kind.c_str(), name.kind.length());
}

bool EqualNoCase(const ComponentView& c, const NamePath& name) {
  return RangeEqualNoCase(c.id, c.idLength, name.id.str()) &&
         RangeEqualNoCase(c.kind, c.kindLength, name.kind.str());
}

void ChildIndex::Add(uint32_t hash, size_t position) {
  if (position >= UINT32_MAX) throw std::bad_alloc();
  const size_t entries = position + 1;
  // Keeps the table at most four fifths full.
  if (m_slots == nullptr || entries * 5 > (static_cast<size_t>(m_mask) + 1) * 4) Grow(entries);
  size_t i = hash & m_mask;
  while (m_slots[i] != 0) i = (i + 1) & m_mask;
  m_slots[i] = static_cast<uint64_t>(hash) << 32 | (position + 1);
}

void ChildIndex::Grow(size_t entries) {
  size_t capacity = m_slots == nullptr ? kFirstCapacity : (static_cast<size_t>(m_mask) + 1) * 2;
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
