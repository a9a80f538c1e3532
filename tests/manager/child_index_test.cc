// The child index on its own: folded-name hashing and equality, and the
// hash table's finds through growth, collisions and a refused position.
#include "child_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace {

ComponentView View(const NamePath& name) {
  return ComponentView{name.id.c_str(), name.id.length(), name.kind.c_str(), name.kind.length()};
}

struct PairCase {
  NamePath a, b;
  bool equal;  // ignoring case
};

const PairCase kPairs[] = {
    {{u"Alpha", u"svc"}, {u"alpha", u"SVC"}, true},
    {{u"\u00c9t\u00c9", u""}, {u"\u00e9t\u00e9", u""}, true},  // Latin-1 capitals fold
    {{u"\u00d7", u""}, {u"\u00f7", u""}, false},               // except the sign
    {{u"ab", u""}, {u"a", u"b"}, false},                       // id and kind stay apart
    {{u"a", u"b"}, {u"ab", u""}, false},
    {{u"", u""}, {u"", u""}, true},
    {{u"x", u""}, {u"x", u"k"}, false},
    {{u"x.y", u""}, {u"X.Y", u""}, true},
};

TEST(FoldedHash, EqualIgnoringCaseMeansEqualHashAndEqualNoCase) {
  for (const PairCase& c : kPairs) {
    SCOPED_TRACE(c.a.id.toUtf8() + "/" + c.a.kind.toUtf8() + " vs " + c.b.id.toUtf8() + "/" +
                 c.b.kind.toUtf8());
    EXPECT_EQ(EqualNoCase(View(c.a), c.b), c.equal);
    EXPECT_EQ(EqualNoCase(View(c.a), c.b), KeysEqualNoCase(c.a, c.b));
    // A view and its path hash alike.
    EXPECT_EQ(FoldedHash(View(c.a)), FoldedHash(c.a));
    if (c.equal) {
      EXPECT_EQ(FoldedHash(c.a), FoldedHash(c.b));
    }
  }
  // The pairs that differ here differ in their hashes too (not required,
  // but a hash that lumps id and kind together would make them collide).
  EXPECT_NE(FoldedHash(NamePath(u"ab", u"")), FoldedHash(NamePath(u"a", u"b")));
}

// Positions 0..n-1 added with the given hashes; every one is found again.
void ExpectAllFound(const std::vector<uint32_t>& hashes) {
  ChildIndex index;
  for (size_t p = 0; p < hashes.size(); ++p) index.Add(hashes[p], p);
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
  for (size_t p = 0; p < 20; ++p) index.Add(static_cast<uint32_t>(p), p);
  EXPECT_EQ(index.Find(1000, [](size_t) { return true; }), ChildIndex::npos);
  EXPECT_EQ(index.Find(3, [](size_t) { return false; }), ChildIndex::npos);
}

TEST(ChildIndex, APositionBeyondItsRangeIsRefusedAndChangesNothing) {
  ChildIndex index;
  index.Add(7, 0);
  EXPECT_THROW(index.Add(8, UINT32_MAX), std::bad_alloc);
  EXPECT_EQ(index.Find(7, [](size_t p) { return p == 0; }), 0u);
  EXPECT_EQ(index.Find(8, [](size_t) { return true; }), ChildIndex::npos);
}

}  // namespace
