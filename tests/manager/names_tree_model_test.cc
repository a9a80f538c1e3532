// The names-object tree against a plain model of it: random sequences of
// insertions and unregistrations (letter case, escapes, empty names, many
// siblings) give the same nodes, marks, flags and lookups in both. The
// model splits paths with GetComponent and GetRemainder and finds a child
// by scanning all children with KeysEqualNoCase.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "names_tree.h"

namespace {

// Plain model node; children stay in insertion order, since both Dump overloads compare children
// by position, and Find returns the first child whose key equals `component` under
// KeysEqualNoCase.
struct ModelNode {
  NamePath name;
  bool unregistered = false;
  bool replay = false;
  std::vector<std::unique_ptr<ModelNode>> children;

  ModelNode* Find(const NamePath& component) {
    for (auto& c : children)
      if (KeysEqualNoCase(c->name, component)) return c.get();
    return nullptr;
  }
};

// Walks the path one component at a time and appends a child wherever none matches. Every node on
// the path, not only the last, has its unregistered mark cleared and its replay flag set to the
// call's flag. For a two-component path "a" then "b" on an empty model, both nodes are created and
// both get `replay`.
void ModelInsert(ModelNode* node, NamePath remaining, bool replay) {
  for (;;) {
    const NamePath first = GetComponent(remaining, 0);
    const NamePath rest = GetRemainder(remaining, 1);
    ModelNode* child = node->Find(first);
    if (child == nullptr) {
      node->children.push_back(std::make_unique<ModelNode>());
      child = node->children.back().get();
      child->name = first;
    }
    child->unregistered = false;
    child->replay = replay;
    if (rest.isEmpty()) return;
    node = child;
    remaining = rest;
  }
}

// Descent stops at a node already marked unregistered or at a missing child. Only the last
// component is marked directly; each intermediate node visited is recorded with the replay flag it
// would get.
void ModelUnregister(ModelNode* node, NamePath remaining, bool replay) {
  std::vector<std::pair<ModelNode*, bool>> visited;
  bool callReplay = replay;
  while (!node->unregistered) {
    const NamePath first = GetComponent(remaining, 0);
    const NamePath rest = GetRemainder(remaining, 1);
    ModelNode* child = node->Find(first);
    if (child == nullptr) break;
    if (rest.isEmpty()) {
      child->unregistered = true;
      child->replay = callReplay;
      break;
    }
    visited.push_back({child, callReplay});
    node = child;
    remaining = rest;
    // Only the first node below `node` keeps the caller's replay flag; deeper intermediate nodes
    // record false.
    callReplay = false;
  }
  // Deepest first, each visited intermediate node is marked unregistered only when it has no
  // children. The model never removes children, so a node that has any stays unmarked.
  for (auto it = visited.rbegin(); it != visited.rend(); ++it) {
    if (it->first->children.empty()) {
      it->first->unregistered = true;
      it->first->replay = it->second;
    }
  }
}

// "U" for unregistered, "r" for replay, so both give "Ur" and neither gives "".
std::string Flags(bool unregistered, bool replay) {
  return std::string(unregistered ? "U" : "") + (replay ? "r" : "");
}

// Serialises each child as "id/kind[flags](children)" in child order; the overload for NameObjNode
// uses the same format, so equal strings mean equal shape, order, names and flags.
std::string Dump(const ModelNode& node) {
  std::string out;
  for (const auto& c : node.children)
    out += c->name.id.toUtf8() + "/" + c->name.kind.toUtf8() + "[" +
           Flags(c->unregistered, c->replay) + "](" + Dump(*c) + ")";
  return out;
}

std::string Dump(const NameObjNode& node) {
  std::string out;
  for (const NameObjNode* c : node.m_children)
    out += c->m_name.id.toUtf8() + "/" + c->m_name.kind.toUtf8() + "[" +
           Flags(c->m_unregistered, c->m_replay) + "](" + Dump(*c) + ")";
  return out;
}

// The position of `target` below `node` as child indices ("0.3.1"), "-"
// when it is not there, "" for `node` itself.
std::string Where(const NameObjNode* node, const NameObjNode* target) {
  if (target == nullptr) return "-";
  if (node == target) return "";
  for (size_t i = 0; i < node->m_children.size(); ++i) {
    const std::string below = Where(node->m_children[i], target);
    // Child index i is prefixed to the position found below it, so child 0, then its child 3,
    // gives "0.3".
    if (below != "-") return std::to_string(i) + (below.empty() ? "" : "." + below);
  }
  return "-";
}

// FindPath of the model, as the position Where gives.
std::string ModelFind(ModelNode* node, NamePath remaining) {
  // An empty path names the root itself, which Where reports as "".
  if (remaining.isEmpty()) return "";
  std::string where;
  for (;;) {
    const NamePath first = GetComponent(remaining, 0);
    const NamePath rest = GetRemainder(remaining, 1);
    size_t i = 0;
    while (i < node->children.size() && !KeysEqualNoCase(node->children[i]->name, first)) ++i;
    if (i == node->children.size()) return "-";
    where += (where.empty() ? "" : ".") + std::to_string(i);
    ModelNode* child = node->children[i].get();
    // The position is returned whatever the node's flags, so FindPath must find unregistered nodes
    // too.
    if (rest.isEmpty()) return where;
    // A path that goes on below a node without children has no position.
    if (child->children.empty()) return "-";
    node = child;
    remaining = rest;
  }
}

// Between zero and five pieces, with case variants, backslashes, dots and accented letters that
// exercise KeysEqualNoCase and escaping. The empty kind is listed twice, so it comes up two times
// in five.
NamePath RandomPath(std::mt19937& random) {
  static const std::vector<std::u16string> pieces = {
      u"a", u"A", u"b", u"B", u".", u"\\", u"\\.", u"\u00e9", u"\u00c9", u"x1", u"X1", u"x2"};
  static const std::vector<std::u16string> kinds = {u"", u"", u"k", u"K", u"svc"};
  std::u16string id;
  const int length = static_cast<int>(random() % 6);
  for (int i = 0; i < length; ++i) id += pieces[random() % pieces.size()];
  // Many distinct siblings below "s", so that lookups use the index.
  if (random() % 3 == 0) id = u"s." + id + std::u16string(1, u'a' + random() % 20);
  return NamePath(id, kinds[random() % kinds.size()]);
}

// The fixed seed makes a failing round and step repeat. One step in four unregisters, and every
// step is followed by a full dump comparison, so the first divergence is reported. After each
// round, 50 random probes compare FindPath with the model's lookup.
TEST(NamesTreeModelTest, RandomSequencesMatchTheModel) {
  std::mt19937 random(12345);
  for (int round = 0; round < 200; ++round) {
    NameObjNode tree(NamePath(), CORBA::Object::_nil(), false);
    ModelNode model;
    for (int step = 0; step < 120; ++step) {
      const NamePath path = RandomPath(random);
      const bool replay = random() % 2 == 0;
      if (random() % 4 == 0) {
        NameObjNode::MarkUnregistered(&tree, path, replay);
        ModelUnregister(&model, path, replay);
      } else {
        NameObjNode::InsertPath(&tree, path, CORBA::Object::_nil(), replay);
        ModelInsert(&model, path, replay);
      }
      ASSERT_EQ(Dump(tree), Dump(model)) << "round " << round << " step " << step << " path "
                                         << path.id.toUtf8() << "/" << path.kind.toUtf8();
    }
    for (int probe = 0; probe < 50; ++probe) {
      const NamePath path = RandomPath(random);
      EXPECT_EQ(Where(&tree, NameObjNode::FindPath(&tree, path)), ModelFind(&model, path))
          << path.id.toUtf8() << "/" << path.kind.toUtf8();
    }
  }
}

}  // namespace
