// Reading the rights policy and answering its questions.
#include "policy.h"

#include <fnmatch.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "dotted_path.h"

namespace {

// The order of these names must follow WriteOp. WriteOpName indexes this array by the enum value,
// and Parse stores a rule's prefixes at the index whose name matched, which MayWrite then reads by
// enum value. Reordering either one would grant rights for the wrong operation.
constexpr std::array<const char*, kWriteOps> kOpNames = {
    "bind", "rebind", "unbind", "bind_context", "bind_new_context", "rename", "destroy"};

// Splits the text at unescaped dots and unescapes each name, so "Apps.Alpha" becomes {"Apps",
// "Alpha"}, which HasPrefix compares id by id.
IdPath ParsePrefix(const std::string& text) {
  IdPath path;
  for (const std::string& name : DottedPath::Split(std::string_view(text)))
    path.push_back(DottedPath::Unescape(std::string_view(name)));
  return path;
}

std::vector<IdPath> ParsePrefixes(const nlohmann::json& list, const std::string& where) {
  if (!list.is_array()) throw std::runtime_error(where + " must be a list of path prefixes");
  std::vector<IdPath> prefixes;
  for (const auto& item : list) {
    if (!item.is_string()) throw std::runtime_error(where + " must hold texts");
    prefixes.push_back(ParsePrefix(item.get<std::string>()));
  }
  return prefixes;
}

// An absent key means false, and a present key that is not a boolean is an error.
bool Flag(const nlohmann::json& rule, const char* key, const std::string& where) {
  if (!rule.contains(key)) return false;
  if (!rule[key].is_boolean())
    throw std::runtime_error(where + "." + key + " must be true or false");
  return rule[key].get<bool>();
}

}  // namespace

const char* WriteOpName(WriteOp op) { return kOpNames[static_cast<size_t>(op)]; }

// An empty prefix matches every path. The prefix {"Apps"} matches {"Apps", "Alpha", "x"} but not
// {"App"}, because whole ids are compared.
bool HasPrefix(const IdPath& path, const IdPath& prefix) {
  if (prefix.size() > path.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (path[i] != prefix[i]) return false;
  return true;
}

bool Policy::Load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the policy file " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (!Parse(text.str(), error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// The rules are built in a local vector and only replace m_rules once every rule has been checked.
// On any error, including a JSON syntax error thrown by the parser, the rules loaded earlier stay
// in force.
bool Policy::Parse(const std::string& text, std::string& error) {
  std::vector<Rule> rules;
  try {
    const nlohmann::json doc = nlohmann::json::parse(text);
    if (!doc.is_object() || !doc.contains("rules") || !doc["rules"].is_array())
      throw std::runtime_error("the policy must be an object with a list \"rules\"");
    for (const auto& [key, ignored] : doc.items())
      if (key != "rules") throw std::runtime_error("unknown key \"" + key + "\"");
    for (size_t i = 0; i < doc["rules"].size(); ++i) {
      const nlohmann::json& r = doc["rules"][i];
      const std::string where = "rules[" + std::to_string(i) + "]";
      if (!r.is_object() || !r.contains("identity") || !r["identity"].is_string())
        throw std::runtime_error(where + " needs a text \"identity\"");
      for (const auto& [key, ignored] : r.items())
        if (key != "identity" && key != "read" && key != "admin" && key != "write")
          throw std::runtime_error(where + ": unknown key \"" + key + "\"");
      Rule rule;
      rule.identity = r["identity"].get<std::string>();
      rule.read = Flag(r, "read", where);
      rule.admin = Flag(r, "admin", where);
      if (r.contains("write")) {
        const nlohmann::json& w = r["write"];
        // In the list form, the same prefixes apply to all seven operations. In the object form,
        // only the named operations get prefixes, and the rest keep empty lists that allow
        // nothing.
        if (w.is_array()) {
          const std::vector<IdPath> all = ParsePrefixes(w, where + ".write");
          for (auto& list : rule.write) list = all;
        } else if (w.is_object()) {
          for (const auto& [op, list] : w.items()) {
            // Linear search for the operation's name; k reaching kWriteOps means no name matched.
            size_t k = 0;
            while (k < kWriteOps && op != kOpNames[k]) ++k;
            if (k == kWriteOps)
              throw std::runtime_error(where + ".write: unknown operation \"" + op + "\"");
            rule.write[k] = ParsePrefixes(list, where + ".write." + op);
          }
        } else {
          throw std::runtime_error(where + ".write must be a list or an object");
        }
      }
      rules.push_back(std::move(rule));
    }
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  m_rules = std::move(rules);
  return true;
}

bool Policy::Matches(const Rule& rule, const std::string& identity) {
  // An empty pattern matches only an empty identity, and an empty identity matches only an empty
  // pattern. Otherwise fnmatch without flags applies, so "ops-*" matches "ops-eu".
  if (rule.identity.empty() || identity.empty()) return rule.identity == identity;
  return fnmatch(rule.identity.c_str(), identity.c_str(), 0) == 0;
}

// Rights add up over the rules: any matching rule with read set is enough. With no rules, nobody
// may read.
bool Policy::MayRead(const std::string& identity) const {
  for (const Rule& r : m_rules)
    if (r.read && Matches(r, identity)) return true;
  return false;
}

bool Policy::MayAdminister(const std::string& identity) const {
  for (const Rule& r : m_rules)
    if (r.admin && Matches(r, identity)) return true;
  return false;
}

// A request is allowed when any rule matching the identity has, for this operation, a prefix of
// the path.
bool Policy::MayWrite(const std::string& identity, WriteOp op, const IdPath& path) const {
  for (const Rule& r : m_rules) {
    if (!Matches(r, identity)) continue;
    for (const IdPath& prefix : r.write[static_cast<size_t>(op)])
      if (HasPrefix(path, prefix)) return true;
  }
  return false;
}
