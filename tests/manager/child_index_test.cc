// The child index on its own: the hash table's finds through growth,
// collisions, removals and moves, and a refused position.
#include "child_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

// Positions 0..n-1 added with the given hashes; every one is found again.
void ExpectAllFound(const std::vector<uint32_t>& hashes) {
  ChildIndex index;
  for (size_t p = 0; p < hashes.size(); ++p) index.Add(hashes[p], p, p + 1);
  ASSERT_TRUE(index.IsBuilt());
  for (size_t p = 0; p < hashes.size(); ++p) {
    size_t compared = 0;
    const size_t found = index.Find(hashes[p], [&](size_t candidate) {
      ++compared;
      EXPECT_EQ(hashes[candidate], hashes[p]) << "a candidate of another hash was compared";
      return candidate == p;
    });
    ASSERT_EQ(found, p);
    EXPECT_GE(compared, 1u);
  }
}

TEST(ChildIndex, FindsEveryPositionThroughGrowth) {
  std::vector<uint32_t> hashes;
  for (uint32_t i = 0; i < 5000; ++i) hashes.push_back(i * 2654435761u);
  ExpectAllFound(hashes);
}

TEST(ChildIndex, EqualHashesAreToldApartByTheirNames) {
  ExpectAllFound(std::vector<uint32_t>(200, 42u));
  // Hashes that share their low bits land on the same slots.
  std::vector<uint32_t> hashes;
  for (uint32_t i = 0; i < 300; ++i) hashes.push_back(i << 20);
  ExpectAllFound(hashes);
}

TEST(ChildIndex, UnknownHashOrNoMatchIsNpos) {
  ChildIndex index;
  EXPECT_FALSE(index.IsBuilt());
  EXPECT_EQ(index.Find(1, [](size_t) { return true; }), ChildIndex::npos);
  for (size_t p = 0; p < 20; ++p) index.Add(static_cast<uint32_t>(p), p, p + 1);
  EXPECT_EQ(index.Find(1000, [](size_t) { return true; }), ChildIndex::npos);
  EXPECT_EQ(index.Find(3, [](size_t) { return false; }), ChildIndex::npos);
}

TEST(ChildIndex, APositionBeyondItsRangeIsRefusedAndChangesNothing) {
  ChildIndex index;
  index.Add(7, 0, 1);
  EXPECT_THROW(index.Add(8, UINT32_MAX, 2), std::bad_alloc);
  EXPECT_EQ(index.Find(7, [](size_t p) { return p == 0; }), 0u);
  EXPECT_EQ(index.Find(8, [](size_t) { return true; }), ChildIndex::npos);
}

// Children removed as the tree removes them: the last one takes the free
// place. Colliding hashes make the removals shift runs that wrap around.
TEST(ChildIndex, RemovalsKeepEveryOtherChildFindable) {
  for (uint32_t spread : {1u, 0u, 1u << 28}) {
    SCOPED_TRACE("spread " + std::to_string(spread));
    std::vector<uint32_t> hashes;  // by position
    ChildIndex index;
    for (uint32_t i = 0; i < 400; ++i) {
      hashes.push_back(13 + i * spread);
      index.Add(hashes.back(), i, i + 1);
    }
    std::mt19937 random(spread);
    while (hashes.size() > 1) {
      const size_t p = std::uniform_int_distribution<size_t>(0, hashes.size() - 1)(random);
      const size_t last = hashes.size() - 1;
      index.Remove(hashes[p], p);
      if (p != last) index.Move(hashes[last], last, p);
      hashes[p] = hashes[last];
      hashes.pop_back();
      for (size_t q = 0; q < hashes.size(); ++q)
        ASSERT_EQ(index.Find(hashes[q], [&](size_t c) { return c == q; }), q);
    }
  }
}

TEST(KeyHash, IdAndKindStayApart) {
  EXPECT_NE(KeyHash(std::string("ab\0", 3)), KeyHash(std::string("a\0b", 3)));
  EXPECT_NE(KeyHash("Svc"), KeyHash("svc"));
}

}  // namespace
