// The names-object tree on its own: the transitions of its model, a table
// of sequences with the entries they leave, and random sequences against
// a plain map of the same model (entries, counts, the probe's choice and
// the nodes kept).
#include "names_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using State = NameObjNode::State;
using Binding = NameObjNode::Binding;

// "A/B.k/C" -> a wire name ("." starts the kind of a name).
CosNaming::Name Wire(const std::string& text) {
  // An empty text gives an empty name. Otherwise each '/'-separated part becomes one component,
  // split at its first '.'. "A/B.k/C" gives three components, the second with id "B" and kind "k".
  // A trailing "/" adds an empty last component, because `start` then equals the text's size.
  CosNaming::Name name;
  size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    const size_t dot = part.find('.');
    name.length(name.length() + 1);
    name[name.length() - 1].id = CORBA::string_dup(part.substr(0, dot).c_str());
    name[name.length() - 1].kind =
        CORBA::string_dup(dot == std::string::npos ? "" : part.substr(dot + 1).c_str());
    start = end + 1;
  }
  return name;
}

// The inverse of Wire: the kind is appended after "." only when it is not empty, so "B.k" and "C"
// come back as written.
std::string Text(const CosNaming::Name& name) {
  std::string text;
  for (CORBA::ULong i = 0; i < name.length(); ++i) {
    if (i != 0) text += "/";
    text += name[i].id.in();
    if (name[i].kind.in()[0] != '\0') text += std::string(".") + name[i].kind.in();
  }
  return text;
}

const char* StateName(State s) {
  switch (s) {
    case State::kPath:
      return "path";
    case State::kPendingRegistration:
      return "pending";
    case State::kRegistered:
      return "registered";
    case State::kPendingWithdrawal:
      return "withdrawing";
  }
  return "?";
}

// A set of "name=state" strings, so the order in which Entries lists them does not matter.
std::set<std::string> Dump(const NamesTree& tree) {
  std::set<std::string> out;
  for (const NamesEntry& e : tree.Entries()) out.insert(Text(e.name) + "=" + StateName(e.state));
  return out;
}

// One step of a sequence: "reg P", "pend P" (registration without answer),
// "wd P" (withdrawn), "wdp P" (withdrawal without answer), "forget P",
// "confirm P", "mv P Q" / "mvp P Q" (rename done / without answer).
void Apply(NamesTree& tree, const std::string& step) {
  // "mv P Q" gives op "mv", `a` "P" and `b` "Q"; single-name steps leave `b` empty.
  const size_t space = step.find(' ');
  const std::string op = step.substr(0, space);
  std::string rest = step.substr(space + 1);
  const size_t second = rest.find(' ');
  const std::string a = rest.substr(0, second);
  const std::string b = second == std::string::npos ? "" : rest.substr(second + 1);
  if (op == "reg" || op == "pend") {
    // The last argument is true only for the forms whose answer arrived (reg, wd, mv); the others
    // leave the work pending.
    tree.Register(Wire(a), Binding::kObject, CORBA::Object::_nil(), op == "reg");
  } else if (op == "wd" || op == "wdp") {
    tree.Withdraw(Wire(a), op == "wd");
  } else if (op == "forget") {
    tree.Forget(Wire(a));
  } else if (op == "confirm") {
    tree.Confirm(Wire(a));
  } else if (op == "mv" || op == "mvp") {
    tree.Move(Wire(a), Wire(b), op == "mv");
  } else {
    // FAIL returns from this function, so the remaining steps of the case still run.
    FAIL() << "unknown step " << step;
  }
}

struct SequenceCase {
  const char* what;
  std::vector<std::string> steps;
  std::set<std::string> entries;
};

// Each row lists its steps and the complete set of entries they must leave; nodes holding nothing
// do not appear. A rename without an answer, for example, leaves the new name pending and the old
// one withdrawing.
const SequenceCase kSequences[] = {
    {"names differ by case and by kind",
     {"reg Svc", "reg svc", "reg Svc.k"},
     {"Svc=registered", "svc=registered", "Svc.k=registered"}},
    {"a withdrawal removes only its own name",
     {"reg Svc", "reg svc", "wd svc"},
     {"Svc=registered"}},
    {"a withdrawal takes everything below it",
     {"reg A/B/C", "reg A/B/D", "reg A/E", "wd A/B"},
     {"A/E=registered"}},
    {"registering below a withdrawn name brings nothing back",
     {"reg A/B/C", "wdp A/B", "reg A/B/New"},
     {"A/B/New=registered"}},
    {"a pending withdrawal ends where a registration is made below it",
     {"wdp A/B", "reg A/B/C/D"},
     {"A/B/C/D=registered"}},
    {"a pending withdrawal stays below a registration",
     {"reg A", "wdp A/X"},
     {"A=registered", "A/X=withdrawing"}},
    {"a registration without an answer waits", {"reg A", "pend B"}, {"A=registered", "B=pending"}},
    {"a confirmed registration is in place", {"pend B", "confirm B"}, {"B=registered"}},
    {"a forgotten registration keeps what is below it",
     {"reg A", "reg A/B", "forget A"},
     {"A/B=registered"}},
    {"a rename moves everything below the old name",
     {"reg Demo/Grp/A", "reg Demo/Grp/B/C", "reg Demo/Other", "mv Demo/Grp Demo/Grp2"},
     {"Demo/Grp2/A=registered", "Demo/Grp2/B/C=registered", "Demo/Other=registered"}},
    {"a rename without an answer leaves pending work on both sides",
     {"reg Demo/Grp/A", "mvp Demo/Grp Demo/Grp2"},
     {"Demo/Grp2/A=pending", "Demo/Grp=withdrawing"}},
    {"a rename into itself keeps the old name as a context",
     {"reg A/X", "mvp A A/B"},
     {"A/B/X=pending"}},
    {"a rename of a name the tree does not hold changes nothing",
     {"reg A", "mv B C"},
     {"A=registered"}},
    {"a rename onto held names merges",
     {"reg A/X", "reg B/Y", "mv A B"},
     {"B/X=registered", "B/Y=registered"}},
    {"withdrawing an unknown name leaves nothing", {"wd Nope/Deeper"}, {}},
};

// Each case starts from an empty tree; SCOPED_TRACE names the failing case.
TEST(NamesTree, SequencesLeaveTheEntriesOfTheModel) {
  for (const SequenceCase& c : kSequences) {
    SCOPED_TRACE(c.what);
    NamesTree tree;
    for (const std::string& step : c.steps) Apply(tree, step);
    EXPECT_EQ(Dump(tree), c.entries);
  }
}

// Neither a registration nor a withdrawal of the empty name leaves a node, and Find on it returns
// nullptr.
TEST(NamesTree, EmptyNamesAreNeverRecorded) {
  NamesTree tree;
  tree.Register(CosNaming::Name(), Binding::kNewContext, CORBA::Object::_nil(), false);
  tree.Withdraw(CosNaming::Name(), false);
  EXPECT_EQ(tree.NodeCount(), 0u);
  EXPECT_EQ(tree.Find(CosNaming::Name()), nullptr);
}

// The same model as a plain map from a name's text to its state.
class PlainModel {
 public:
  void Register(const std::string& name, bool inPlace) {
    // Registration overwrites any state the name had. Ancestors with a pending withdrawal are
    // dropped, while ancestors in other states stay. With "A/B" withdrawing, registering "A/B/C/D"
    // erases "A/B".
    m_entries[name] = inPlace ? State::kRegistered : State::kPendingRegistration;
    for (const std::string& above : Above(name))
      if (Has(above, State::kPendingWithdrawal)) m_entries.erase(above);
  }
  void Withdraw(const std::string& name, bool done) {
    // Everything strictly below the name goes, whether or not the answer arrived.
    EraseBelow(name, false);
    if (done) {
      m_entries.erase(name);
    } else {
      // The name is recorded even when it held nothing, as in "reg A", "wdp A/X" leaving
      // "A/X=withdrawing".
      m_entries[name] = State::kPendingWithdrawal;
    }
  }
  // Only the name itself goes; entries below it stay, as "forget A" keeps "A/B".
  void Forget(const std::string& name) { m_entries.erase(name); }
  const std::map<std::string, State>& entries() const { return m_entries; }
  // Names that must have a node: every prefix of every entry.
  size_t Nodes() const {
    std::set<std::string> nodes;
    for (const auto& [name, state] : m_entries) {
      nodes.insert(name);
      for (const std::string& above : Above(name)) nodes.insert(above);
    }
    return nodes.size();
  }

 private:
  // Every strict prefix that ends before a '/': "a/b/c" gives "a" and "a/b".
  static std::vector<std::string> Above(const std::string& name) {
    std::vector<std::string> out;
    for (size_t i = name.find('/'); i != std::string::npos; i = name.find('/', i + 1))
      out.push_back(name.substr(0, i));
    return out;
  }
  bool Has(const std::string& name, State state) const {
    auto it = m_entries.find(name);
    return it != m_entries.end() && it->second == state;
  }
  // An entry is below only when the character after the prefix is '/', so "ab" is not below "a".
  // `itself` also erases the name.
  void EraseBelow(const std::string& name, bool itself) {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
      const bool below = it->first.size() > name.size() &&
                         it->first.compare(0, name.size(), name) == 0 &&
                         it->first[name.size()] == '/';
      if (below || (itself && it->first == name)) {
        it = m_entries.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::map<std::string, State> m_entries;
};

TEST(NamesTree, RandomSequencesAgreeWithAPlainModel) {
  // Few names, so that sequences meet the same names, their parents and
  // their children again; "a" and "A" differ.
  const std::vector<std::string> parts = {"a", "A", "b", "c.k", "d"};
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Uniform in [0, n-1].
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    auto name = [&] {
      std::string text;
      const size_t depth = 1 + pick(3);
      for (size_t i = 0; i < depth; ++i) text += (i ? "/" : "") + parts[pick(parts.size())];
      return text;
    };
    NamesTree tree;
    PlainModel model;
    for (int step = 0; step < 60; ++step) {
      const std::string n = name();
      // Cases 0 and 1 register, 2 and 3 withdraw, 4 forgets: two in five, two in five and one in
      // five.
      switch (pick(5)) {
        case 0:
        case 1: {
          const bool inPlace = pick(2) == 0;
          tree.Register(Wire(n), Binding::kObject, CORBA::Object::_nil(), inPlace);
          model.Register(n, inPlace);
          break;
        }
        case 2:
        case 3: {
          const bool done = pick(2) == 0;
          tree.Withdraw(Wire(n), done);
          model.Withdraw(n, done);
          break;
        }
        default:
          tree.Forget(Wire(n));
          if (model.entries().count(n) != 0) model.Forget(n);
          break;
      }
      std::set<std::string> expected;
      size_t registrations = 0, pending = 0;
      for (const auto& [text, state] : model.entries()) {
        expected.insert(text + "=" + StateName(state));
        // Registrations count registered and pending-registration entries. Pending counts both
        // pending states, so registered A, pending B and withdrawing C give 2 and 2.
        registrations += state == State::kRegistered || state == State::kPendingRegistration;
        pending += state == State::kPendingRegistration || state == State::kPendingWithdrawal;
      }
      ASSERT_EQ(Dump(tree), expected) << "after step " << step << " on " << n;
      ASSERT_EQ(tree.Registrations(), registrations);
      ASSERT_EQ(tree.Pending(), pending);
      // The node count must equal the number of distinct entry names and their prefixes, so no
      // node outlives every entry at or below it.
      ASSERT_EQ(tree.NodeCount(), model.Nodes()) << "nodes that hold nothing are kept";
      // The probe's choice goes round every registration once.
      std::multiset<std::string> chosen;
      // Indices 0 to registrations-1 must each yield an entry, and together exactly the registered
      // and pending-registration names, each once.
      for (uint64_t r = 0; r < registrations; ++r) {
        NamesEntry entry;
        ASSERT_TRUE(tree.ChooseRegistration(r, entry));
        chosen.insert(Text(entry.name));
      }
      std::multiset<std::string> registered;
      for (const auto& [text, state] : model.entries())
        if (state == State::kRegistered || state == State::kPendingRegistration)
          registered.insert(text);
      ASSERT_EQ(chosen, registered);
    }
  }
}

TEST(NamesTree, ChurnBelowOneNodeKeepsNothing) {
  NamesTree tree;
  // Each registration from the 101st on withdraws the one made 100 steps earlier, so at most 100
  // are held at once.
  for (int i = 0; i < 5000; ++i) {
    const CosNaming::Name name = Wire("Churn/N" + std::to_string(i));
    tree.Register(name, Binding::kObject, CORBA::Object::_nil(), true);
    if (i >= 100) tree.Withdraw(Wire("Churn/N" + std::to_string(i - 100)), true);
  }
  EXPECT_EQ(tree.Registrations(), 100u);
  // The "Churn" node plus its 100 leaves.
  EXPECT_EQ(tree.NodeCount(), 101u);
  for (int i = 4900; i < 5000; ++i) tree.Withdraw(Wire("Churn/N" + std::to_string(i)), true);
  // Once its last leaf is withdrawn, "Churn" itself is gone too.
  EXPECT_EQ(tree.NodeCount(), 0u);
  EXPECT_EQ(tree.Entries().size(), 0u);
}

}  // namespace
