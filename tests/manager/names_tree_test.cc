// The names-object tree: sequences of registrations, unregistrations and
// renames applied to a fresh tree, checked against the resulting nodes
// (order, names, marks, replay flags and objects), and path lookups.
#include "names_tree.h"
#include "nstest/orb.h"

#include <gtest/gtest.h>
#include <omniORB4/CORBA.h>

#include <memory>
#include <string>
#include <vector>

namespace {


constexpr int kObjects = 4;  // object 0 is nil

class NamesTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_objects.push_back(CORBA::Object::_nil());
    for (int i = 1; i < kObjects; ++i) {
      const std::string ref = "corbaloc:iiop:1.2@127.0.0.1:1/object" + std::to_string(i);
      m_objects.push_back(nstest::TestOrb()->string_to_object(ref.c_str()));
    }
    m_root = std::make_unique<NameObjNode>(NamePath(), CORBA::Object::_nil(), false);
  }
  void TearDown() override {
    m_root.reset();
    for (CORBA::Object_ptr o : m_objects) CORBA::release(o);
  }

  // Which of the test objects a node holds: "=N", nothing for nil, "=?"
  // for anything else.
  std::string ObjectTag(CORBA::Object_ptr object) const {
    if (CORBA::is_nil(object)) return "";
    for (int i = 1; i < kObjects; ++i) {
      if (object->_is_equivalent(m_objects[i])) return "=" + std::to_string(i);
    }
    return "=?";
  }

  // The children of `node` in order: id, "/kind" when there is one, the
  // flags in brackets (U unregistered, r replay), the object, and the
  // children in parentheses, e.g. "a[r](b/k[U]=1)".
  std::string Dump(const NameObjNode* node) const {
    std::string out;
    for (const NameObjNode* child : node->m_children) {
      if (!out.empty()) out += ",";
      out += child->m_name.id.toUtf8();
      if (!child->m_name.kind.isEmpty()) out += "/" + child->m_name.kind.toUtf8();
      out += "[";
      if (child->m_unregistered) out += "U";
      if (child->m_replay) out += "r";
      out += "]";
      out += ObjectTag(child->m_object);
      if (!child->m_children.empty()) out += "(" + Dump(child) + ")";
    }
    return out;
  }

  std::vector<CORBA::Object_ptr> m_objects;
  std::unique_ptr<NameObjNode> m_root;
};

// One step of a sequence. Rename does what the rename operation does to
// the tree: when the old path is held, mark it and insert the new path
// with the old node's object.
struct Op {
  enum Kind { Insert, Unregister, Rename } kind;
  const char16_t* id;
  const char16_t* nameKind;
  int object;  // Insert: index into the test objects
  bool replay;
  const char16_t* newId = nullptr;
  const char16_t* newKind = u"";
};

Op Ins(const char16_t* id, const char16_t* kind, int object, bool replay = true) {
  return {Op::Insert, id, kind, object, replay};
}
Op Unreg(const char16_t* id, const char16_t* kind, bool replay = true) {
  return {Op::Unregister, id, kind, 0, replay};
}
Op Ren(const char16_t* id, const char16_t* kind, const char16_t* newId, const char16_t* newKind) {
  return {Op::Rename, id, kind, 0, true, newId, newKind};
}

struct SequenceCase {
  const char* name;
  std::vector<Op> ops;
  const char* expected;  // Dump of the root afterwards
};

}  // namespace

TEST_F(NamesTreeTest, OperationSequences) {
  const SequenceCase cases[] = {
      {"register a path creates one node per name, object on the last",
       {Ins(u"a.b.c", u"k", 1)},
       "a[r](b[r](c/k[r]=1))"},
      {"same path in other letter case replaces the object, keeps the first case",
       {Ins(u"Servers.Alpha", u"svc", 1), Ins(u"servers.ALPHA", u"SVC", 2)},
       "Servers[r](Alpha/svc[r]=2)"},
      {"the kind is part of the key",
       {Ins(u"x", u"k", 1), Ins(u"x", u"", 2), Ins(u"X", u"K", 3)},
       "x/k[r]=3,x[r]=2"},
      {"intermediate names have no kind",
       {Ins(u"a.b", u"k", 1), Ins(u"a", u"k", 2)},
       "a[r](b/k[r]=1),a/k[r]=2"},
      {"children keep insertion order",
       {Ins(u"b", u"", 1), Ins(u"a", u"", 2), Ins(u"c", u"", 3), Ins(u"B", u"", 3)},
       "b[r]=3,a[r]=2,c[r]=3"},
      {"Latin-1 letters compare ignoring case",
       {Ins(u"Z\u00fcrich", u"", 1), Ins(u"Z\u00dcRICH", u"", 2)},
       "Z\xc3\xbcrich[r]=2"},
      {"an escaped dot stays inside its name", {Ins(u"a\\.b.c", u"", 1)}, "a\\.b[r](c[r]=1)"},
      {"unregistering a one-name path marks it for replay",
       {Ins(u"x", u"", 1), Unreg(u"x", u"")},
       "x[Ur]=1"},
      {"unregistering a longer path marks its node without replay",
       {Ins(u"a.b.c", u"k", 1), Unreg(u"a.b.c", u"k")},
       "a[r](b[r](c/k[U]=1))"},
      {"unregistering below a leaf marks the leaf",
       {Ins(u"a.b", u"", 1), Unreg(u"a.b.c", u"")},
       "a[r](b[U]=1)"},
      {"unregistering below a leaf child of the root marks it for replay",
       {Ins(u"a", u"", 1), Unreg(u"a.b", u"")},
       "a[Ur]=1"},
      {"unregistering an inner node leaves its children alone",
       {Ins(u"a.b.c", u"", 1), Unreg(u"a.b", u"")},
       "a[r](b[U](c[r]=1))"},
      {"a marked node stops the descent",
       {Ins(u"a.b.c", u"", 1), Unreg(u"a.b", u""), Unreg(u"a.b.c", u"")},
       "a[r](b[U](c[r]=1))"},
      {"unregistering a path that is not held changes nothing",
       {Ins(u"a.b", u"", 1), Unreg(u"q.r", u""), Unreg(u"a.x", u""), Unreg(u"a.b", u"k")},
       "a[r](b[r]=1)"},
      {"the kind of the last name must match to unregister",
       {Ins(u"x", u"k", 1), Unreg(u"x", u""), Unreg(u"X", u"K", false)},
       "x/k[U]=1"},
      {"unregistering again re-marks with the new flag",
       {Ins(u"x", u"", 1), Unreg(u"x", u"", false), Unreg(u"x", u"")},
       "x[Ur]=1"},
      {"registering again clears the marks along the path",
       {Ins(u"a.b.c", u"", 1), Unreg(u"a.b", u""), Unreg(u"a.b.c", u""), Ins(u"A.B.C", u"", 2)},
       "a[r](b[r](c[r]=2))"},
      {"registering without replay",
       {Ins(u"a.b", u"", 1, false), Ins(u"a.c", u"", 2)},
       "a[r](b[]=1,c[r]=2)"},
      {"registering a nil object replaces the stored one",
       {Ins(u"a", u"", 1), Ins(u"a", u"", 0)},
       "a[r]"},
      {"an object at a name that later gets a child stays",
       {Ins(u"a", u"", 1), Ins(u"a.b", u"", 2)},
       "a[r]=1(b[r]=2)"},
      {"rename marks the old node and inserts the new path with its object",
       {Ins(u"a.b", u"k", 1), Ren(u"a.b", u"k", u"a.c", u"k")},
       "a[r](b/k[U]=1,c/k[r]=1)"},
      {"rename of a one-name path",
       {Ins(u"x", u"", 2), Ren(u"x", u"", u"y.z", u"")},
       "x[Ur]=2,y[r](z[r]=2)"},
      {"rename of a path that is not held changes nothing",
       {Ins(u"a.b", u"", 1), Ren(u"a.q", u"", u"a.c", u"")},
       "a[r](b[r]=1)"},
      {"the empty path is a child of the root with an empty name",
       {Ins(u"", u"", 1), Ins(u"", u"k", 2)},
       "[r]=2"},
      {"unregistering the empty path", {Ins(u"", u"", 1), Unreg(u"", u"")}, "[Ur]=1"},
      {"a trailing dot names an empty last name, which loses the kind",
       {Ins(u"a.", u"k", 1)},
       "a[r]([r]=1)"},  // the kind goes with the empty name
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    NameObjNode root(NamePath(), CORBA::Object::_nil(), false);
    for (const Op& op : c.ops) {
      const NamePath path(op.id, op.nameKind);
      switch (op.kind) {
        case Op::Insert:
          NameObjNode::InsertPath(&root, path, m_objects[op.object], op.replay);
          break;
        case Op::Unregister:
          NameObjNode::MarkUnregistered(&root, path, op.replay);
          break;
        case Op::Rename:
          if (NameObjNode* old = NameObjNode::FindPath(&root, path)) {
            CORBA::Object_var object = CORBA::Object::_duplicate(old->m_object);
            NameObjNode::MarkUnregistered(&root, path, true);
            NameObjNode::InsertPath(&root, NamePath(op.newId, op.newKind), object, true);
          }
          break;
      }
    }
    EXPECT_EQ(Dump(&root), c.expected);
    EXPECT_FALSE(root.m_unregistered);
    EXPECT_FALSE(root.m_replay);
  }
}

TEST_F(NamesTreeTest, FindPath) {
  NameObjNode::InsertPath(m_root.get(), NamePath(u"a.b.c", u"k"), m_objects[1], true);
  NameObjNode::InsertPath(m_root.get(), NamePath(u"a.d", u""), m_objects[2], true);
  NameObjNode::InsertPath(m_root.get(), NamePath(u"x", u""), m_objects[3], true);
  NameObjNode::MarkUnregistered(m_root.get(), NamePath(u"x", u""), true);
  NameObjNode* a = m_root->m_children[0];
  NameObjNode* b = a->m_children[0];
  NameObjNode* c = b->m_children[0];
  NameObjNode* d = a->m_children[1];
  NameObjNode* x = m_root->m_children[1];

  struct Case {
    const char16_t* id;
    const char16_t* kind;
    NameObjNode* expected;
  } cases[] = {
      {u"", u"", m_root.get()}, {u"a", u"", a},
      {u"A.B", u"", b},         {u"a.b.c", u"K", c},
      {u"a.d", u"", d},         {u"x", u"", x},               // marked nodes are found too
      {u"a.b.c", u"", nullptr}, {u"a.b.c.d", u"k", nullptr},  // c has no children
      {u"a.d.e", u"", nullptr}, {u"a.q", u"", nullptr},
      {u"q", u"", nullptr},     {u"a", u"k", nullptr},
      {u"", u"k", nullptr},  // a child with an empty name, not the root
  };
  for (const Case& cs : cases) {
    EXPECT_EQ(NameObjNode::FindPath(m_root.get(), NamePath(cs.id, cs.kind)), cs.expected)
        << SWCharString(cs.id).toUtf8() << "/" << SWCharString(cs.kind).toUtf8();
  }
  EXPECT_EQ(NameObjNode::FindPath(b, NamePath(u"c", u"k")), c);
}

TEST_F(NamesTreeTest, ManySiblingsStayUniqueAndOrdered) {
  constexpr int kSiblings = 2000;
  auto name = [](int i, bool upper) {
    std::u16string s = upper ? u"NODE" : u"node";
    for (char c : std::to_string(i)) s += static_cast<char16_t>(c);
    return s;
  };
  for (int i = 0; i < kSiblings; ++i) {
    NameObjNode::InsertPath(m_root.get(), NamePath(u"ctx." + name(i, false), u""), m_objects[1],
                            true);
  }
  // Every second name again, in the other case: replaces, never adds.
  for (int i = 0; i < kSiblings; i += 2) {
    NameObjNode::InsertPath(m_root.get(), NamePath(u"CTX." + name(i, true), u""), m_objects[2],
                            false);
  }
  ASSERT_EQ(m_root->m_children.size(), 1u);
  const NameObjNode* ctx = m_root->m_children[0];
  ASSERT_EQ(ctx->m_children.size(), static_cast<size_t>(kSiblings));
  for (int i = 0; i < kSiblings; ++i) {
    const NameObjNode* child = ctx->m_children[i];
    ASSERT_EQ(child->m_name.id.str(), name(i, false));
    EXPECT_EQ(ObjectTag(child->m_object), i % 2 == 0 ? "=2" : "=1") << i;
    EXPECT_EQ(child->m_replay, i % 2 != 0) << i;
    EXPECT_EQ(NameObjNode::FindPath(m_root.get(), NamePath(u"ctx." + name(i, true), u"")), child);
  }
}

TEST_F(NamesTreeTest, SetObjectReplacesTheReference) {
  NameObjNode node(NamePath(u"n", u""), m_objects[1], false);
  EXPECT_EQ(ObjectTag(node.m_object), "=1");
  node.SetObject(m_objects[2], true);
  EXPECT_EQ(ObjectTag(node.m_object), "=2");
  EXPECT_TRUE(node.m_replay);
  node.SetObject(node.m_object, false);  // the same reference again
  EXPECT_EQ(ObjectTag(node.m_object), "=2");
  EXPECT_FALSE(node.m_replay);
}

TEST_F(NamesTreeTest, DeepTreeIsFreed) {
  // A path far longer than a record can hold: insertion, lookup, marking
  // and destruction must not depend on the depth.
  std::u16string id;
  for (int i = 0; i < 3000; ++i) id += i == 0 ? u"n" : u".n";
  const NamePath path(id, u"k");
  NameObjNode::InsertPath(m_root.get(), path, m_objects[1], true);
  NameObjNode* last = NameObjNode::FindPath(m_root.get(), path);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(ObjectTag(last->m_object), "=1");
  NameObjNode::MarkUnregistered(m_root.get(), path, true);
  EXPECT_TRUE(last->m_unregistered);
  EXPECT_FALSE(last->m_replay);
  m_root.reset();
}
