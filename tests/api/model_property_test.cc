// What a handle registered is what the server holds: random sequences of
// registrations, withdrawals, renames, refused registrations, names that
// differ only in case, kills with a restart on the same port and
// operations during an outage, run through one handle with its background
// thread against a real nsserver and a real omniNames. A model written from
// the documented model (docs/recovery.md) follows each call's answer; once the handle is
// quiet, the server's whole content (read with raw CosNaming calls) is
// compared with it, and nsserver's counters show that a quiet handle makes
// no more calls than its probe and its full check.
//
// RapidCheck shrinks a failing sequence and prints it as a list of calls.
// NSCLIENT_MODEL_SEED fixes the seed (the test prints the one it used),
// NSCLIENT_MODEL_SEQUENCES the number of sequences per server (default 6)
// for a soak.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api_support.h"

namespace {

using namespace apitest;
using std::chrono::milliseconds;

// The handle's settings: a quick probe and check, so that a test waits
// seconds, not minutes; the deadlines below derive from them.
constexpr int kCallTimeoutMs = 3000;
constexpr int kProbeMs = 100;
constexpr int kCheckMs = 1000;
// Long enough for a reconnect, the replay and two full checks, even on a
// loaded machine; only a failing sequence waits that long.
constexpr milliseconds kQuietDeadline{20 * (kCheckMs + kCallTimeoutMs)};

// --- operations ---

enum class OpKind {
  kRegister,           // NS_Register of an object
  kRegisterContext,    // NS_Register with a nil object: a new context
  kReregister,         // NS_Reregister of an object
  kReregisterContext,  // NS_Reregister of a naming context of another server
  kUnregister,
  kRename,           // nsserver only
  kRegisterRefused,  // below another client's object: the server refuses it
  kKill,             // kill -9, restarted empty on the same port
  kDown,             // kill -9; the calls that follow meet no server
  kUp,               // the server restarted empty
  kReregisterAll,
  kUnregisterAll,
};

struct Op {
  OpKind kind = OpKind::kRegister;
  std::string path;          // "A/b.k": names by "/", the last one's kind after "."
  std::string to;            // kRename's new name
  int object = 0;            // which object, or which context for kReregisterContext
  bool mustSucceed = false;  // the call must return success (fixed cases)
};

std::string Dotted(const std::string& path) {
  std::string id = path.substr(0, path.find('.'));
  for (char& c : id) c = c == '/' ? '.' : c;
  return id;
}

std::string KindOf(const std::string& path) {
  const size_t dot = path.find('.');
  return dot == std::string::npos ? "" : path.substr(dot + 1);
}

void showValue(const Op& op, std::ostream& os) {
  auto key = [](const std::string& p) {
    return "\"" + Dotted(p) + "\" kind \"" + KindOf(p) + "\"";
  };
  switch (op.kind) {
    case OpKind::kRegister:
      os << "NS_Register(" << key(op.path) << ", object " << op.object << ")";
      break;
    case OpKind::kRegisterContext:
      os << "NS_Register(" << key(op.path) << ", nil)";
      break;
    case OpKind::kReregister:
      os << "NS_Reregister(" << key(op.path) << ", object " << op.object << ")";
      break;
    case OpKind::kReregisterContext:
      os << "NS_Reregister(" << key(op.path) << ", context " << op.object << ")";
      break;
    case OpKind::kUnregister:
      os << "NS_Unregister(" << key(op.path) << ")";
      break;
    case OpKind::kRename:
      os << "NS_Rename(" << key(op.path) << " -> " << key(op.to) << ")";
      break;
    case OpKind::kRegisterRefused:
      os << "NS_Register(" << key(op.path) << ", object " << op.object
         << ") below another client's object";
      break;
    case OpKind::kKill:
      os << "kill -9 and restart empty";
      break;
    case OpKind::kDown:
      os << "kill -9";
      break;
    case OpKind::kUp:
      os << "restart empty";
      break;
    case OpKind::kReregisterAll:
      os << "NS_ReregisterAll()";
      break;
    case OpKind::kUnregisterAll:
      os << "NS_UnregisterAll()";
      break;
  }
  if (op.mustSucceed) os << " must succeed";
}

std::ostream& operator<<(std::ostream& os, const Op& op) {
  showValue(op, os);
  return os;
}

// --- the model: what docs/recovery.md says the server holds once quiet ---

// Paths are nameclt names ("A/b.k"); an entry's binding:
enum class Binding { kObject, kNewContext, kCallerContext };
struct Entry {
  Binding binding;
  int object;  // object or caller context number
};

bool IsBelowOrAt(const std::string& path, const std::string& prefix) {
  return path == prefix ||
         (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
          path[prefix.size()] == '/');
}

// The names on the way to `path`, itself excluded ("A/B/C": "A", "A/B").
std::vector<std::string> Above(const std::string& path) {
  std::vector<std::string> out;
  for (size_t i = path.find('/'); i != std::string::npos; i = path.find('/', i + 1))
    out.push_back(path.substr(0, i));
  return out;
}

class Model {
 public:
  // A registration the server made, or that waits for a server (a call
  // without a definite answer).
  void Register(const std::string& path, Binding binding, int object) {
    m_entries[path] = {binding, object};
    for (const std::string& above : Above(path)) {
      m_withdrawn.erase(above);
      m_leftovers.insert(above);
    }
    m_withdrawn.erase(path);
    if (binding == Binding::kNewContext) m_leftovers.insert(path);
  }
  void Withdraw(const std::string& path) {
    EraseBelowOrAt(m_entries, path);
    EraseBelowOrAt(m_leftovers, path);
    EraseBelowOrAt(m_withdrawn, path);
    m_withdrawn.insert(path);
  }
  void Move(const std::string& from, const std::string& to) {
    std::map<std::string, Entry> moved;
    for (const auto& [path, entry] : m_entries)
      if (IsBelowOrAt(path, from)) moved[to + path.substr(from.size())] = entry;
    std::set<std::string> movedLeftovers;
    for (const std::string& path : m_leftovers)
      if (IsBelowOrAt(path, from)) movedLeftovers.insert(to + path.substr(from.size()));
    if (moved.empty()) return;
    Withdraw(from);
    for (const auto& [path, entry] : moved) Register(path, entry.binding, entry.object);
    m_leftovers.insert(movedLeftovers.begin(), movedLeftovers.end());
  }
  // A name the server moved that the handle did not hold: only the
  // contexts left behind move.
  void MoveForeign(const std::string& from, const std::string& to) {
    std::set<std::string> moved;
    for (const std::string& path : m_leftovers)
      if (IsBelowOrAt(path, from)) moved.insert(to + path.substr(from.size()));
    EraseBelowOrAt(m_leftovers, from);
    m_leftovers.insert(moved.begin(), moved.end());
    for (const std::string& above : Above(to)) m_leftovers.insert(above);
  }
  // The server restarted empty: what is left over from before is gone.
  void Restarted() {
    m_leftovers.clear();
    for (const auto& [path, entry] : m_entries) {
      for (const std::string& above : Above(path)) m_leftovers.insert(above);
      if (entry.binding == Binding::kNewContext) m_leftovers.insert(path);
    }
  }
  bool Holds(const std::string& path) const { return m_entries.count(path) != 0; }
  bool HasEntryBelowOrAt(const std::string& path) const {
    for (const auto& [p, e] : m_entries)
      if (IsBelowOrAt(p, path)) return true;
    return false;
  }

  const std::map<std::string, Entry>& entries() const { return m_entries; }
  const std::set<std::string>& withdrawn() const { return m_withdrawn; }
  // Contexts the server may hold besides the entries' own: those on the
  // way to entries, and those created for names that are gone since.
  const std::set<std::string>& leftovers() const { return m_leftovers; }

 private:
  template <typename Container>
  static void EraseBelowOrAt(Container& c, const std::string& path) {
    for (auto it = c.begin(); it != c.end();) {
      const std::string& key = KeyOf(*it);
      it = IsBelowOrAt(key, path) ? c.erase(it) : std::next(it);
    }
  }
  static const std::string& KeyOf(const std::string& s) { return s; }
  static const std::string& KeyOf(const std::pair<const std::string, Entry>& p) { return p.first; }

  std::map<std::string, Entry> m_entries;
  std::set<std::string> m_withdrawn;
  std::set<std::string> m_leftovers;
};

// --- the world: servers, objects and the handle of one sequence ---

enum class ServerKind { kNsServer, kOmniNames };

bool IsRefusal(uint32_t code) {
  return code == NS_ERR_ALREADY_BOUND || code == NS_ERR_CANNOT_PROCEED ||
         code == NS_ERR_INVALID_NAME || code == NS_ERR_NOT_FOUND;
}

// "key=value" counters of nsserver's statistics file (last full line).
std::map<std::string, unsigned long long> ReadStats(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line))
    if (!in.eof()) last = line;
  std::map<std::string, unsigned long long> fields;
  std::istringstream words(last);
  std::string word;
  while (words >> word) {
    const size_t eq = word.find('=');
    if (eq != std::string::npos) fields[word.substr(0, eq)] = std::stoull(word.substr(eq + 1));
  }
  return fields;
}

class World {
 public:
  explicit World(ServerKind kind) : m_kind(kind) {
    setenv("NSCLIENT_CALL_TIMEOUT_MS", std::to_string(kCallTimeoutMs).c_str(), 1);
    setenv("NSCLIENT_PROBE_INTERVAL_MS", std::to_string(kProbeMs).c_str(), 1);
    setenv("NSCLIENT_CHECK_INTERVAL_MS", std::to_string(kCheckMs).c_str(), 1);
    if (kind == ServerKind::kNsServer) {
      static int serial = 0;
      m_statsPath = ::testing::TempDir() + "model-stats-" + std::to_string(getpid()) + "-" +
                    std::to_string(++serial);
      std::remove(m_statsPath.c_str());
      nstest::NsServer::Options options;
      options.extraArgs = {"--stats-file", m_statsPath, "--stats-interval-ms", "50"};
      m_server = std::make_unique<nstest::NsServer>(options);
    } else {
      m_server = std::make_unique<nstest::OmniNames>();
    }
    for (int i = 0; i < 3; ++i) m_objects.emplace_back(LiveObject());
    CosNaming::NamingContext_var auxRoot = m_aux.Root();
    for (int i = 0; i < 2; ++i)
      m_contexts.emplace_back(
          auxRoot->bind_new_context(nstest::ParseName("Ctx" + std::to_string(i))));
    m_foreign = LiveObject();
    BindForeign();
    m_handle = std::make_unique<Handle>(IorKey(*m_server), true);
  }
  ~World() {
    m_handle.reset();
    if (!m_statsPath.empty()) std::remove(m_statsPath.c_str());
    unsetenv("NSCLIENT_CALL_TIMEOUT_MS");
    unsetenv("NSCLIENT_PROBE_INTERVAL_MS");
    unsetenv("NSCLIENT_CHECK_INTERVAL_MS");
  }

  bool Initialised() const { return m_handle->initResult() == 1; }

  // Runs `op` and follows its answer in `model`. Returns a text when the
  // call broke a promise that does not wait for quiet.
  std::string Apply(const Op& op, Model& model) {
    const NCKey empty = Key("");
    const NCKey key = Key(Dotted(op.path), KindOf(op.path));
    int result = 1;
    switch (op.kind) {
      case OpKind::kRegister:
      case OpKind::kReregister: {
        CORBA::Object_ptr object = CORBA::Object::_duplicate(m_objects[op.object]);
        result = op.kind == OpKind::kRegister ? NS_Register(*m_handle, &empty, &key, object)
                                              : NS_Reregister(*m_handle, &empty, &key, object);
        Follow(result, [&] { model.Register(op.path, Binding::kObject, op.object); });
        break;
      }
      case OpKind::kRegisterContext:
        result = NS_Register(*m_handle, &empty, &key, CORBA::Object::_nil());
        Follow(result, [&] { model.Register(op.path, Binding::kNewContext, 0); });
        break;
      case OpKind::kReregisterContext: {
        CORBA::Object_ptr context = CORBA::Object::_duplicate(m_contexts[op.object]);
        result = NS_Reregister(*m_handle, &empty, &key, context);
        Follow(result, [&] { model.Register(op.path, Binding::kCallerContext, op.object); });
        break;
      }
      case OpKind::kUnregister: {
        result = NS_Unregister(*m_handle, &empty, &key);
        const uint32_t code = result == 1 ? 0 : GetLastError(*m_handle).code;
        // Unbound, not bound, or to be withdrawn once a server answers.
        if (code == 0 || code == NS_ERR_NOT_FOUND || !IsRefusal(code)) model.Withdraw(op.path);
        break;
      }
      case OpKind::kRename: {
        const NCKey to = Key(Dotted(op.to), KindOf(op.to));
        result = NS_Rename(*m_handle, &empty, &key, &to);
        Follow(result, [&] {
          if (model.HasEntryBelowOrAt(op.path)) {
            model.Move(op.path, op.to);
          } else if (result == 1) {
            model.MoveForeign(op.path, op.to);
          }
        });
        break;
      }
      case OpKind::kRegisterRefused: {
        const NCKey below = Key("Foreign." + Dotted(op.path), KindOf(op.path));
        CORBA::Object_ptr object = CORBA::Object::_duplicate(m_objects[op.object]);
        result = NS_Register(*m_handle, &empty, &below, object);
        // Refused now, or refused when it is replayed: never the handle's.
        if (result == 1) return "a registration below another client's object succeeded";
        break;
      }
      case OpKind::kKill:
        if (!m_down) m_server->Kill();
        Up(model);
        break;
      case OpKind::kDown:
        if (!m_down) m_server->Kill();
        m_down = true;
        break;
      case OpKind::kUp:
        if (m_down) Up(model);
        break;
      case OpKind::kReregisterAll:
        result = NS_ReregisterAll(*m_handle) ? 1 : 0;
        break;
      case OpKind::kUnregisterAll: {
        result = NS_UnregisterAll(*m_handle) ? 1 : 0;
        const std::map<std::string, Entry> entries = model.entries();
        // Entries not withdrawn yet wait as pending withdrawals.
        for (const auto& [path, entry] : entries) model.Withdraw(path);
        break;
      }
    }
    if (op.mustSucceed && result != 1) {
      std::ostringstream text;
      text << op << " failed with " << GetLastError(*m_handle).code << ": "
           << GetLastError(*m_handle).text;
      return text.str();
    }
    return "";
  }

  void EnsureUp(Model& model) {
    if (m_down) Up(model);
  }

  // The differences between the server's content and the model; empty when
  // they agree.
  std::vector<std::string> Compare(const Model& model) {
    std::vector<std::string> diff;
    Content content;
    try {
      CosNaming::NamingContext_var root = m_server->Root();
      CORBA::Object_var bounded = nstest::WithCallTimeout(root, milliseconds(kCallTimeoutMs));
      CosNaming::NamingContext_var context = CosNaming::NamingContext::_narrow(bounded);
      Read(context, "", content);
    } catch (const CORBA::Exception& ex) {
      diff.push_back(std::string("cannot read the server: ") + ex._name());
      return diff;
    }
    const std::string suffix = "/" + Pid() + "/emptynodeid";
    std::set<std::string> expectedObjects{"Foreign"};
    std::set<std::string> allowedContexts = model.leftovers();
    for (const auto& [path, entry] : model.entries()) {
      for (const std::string& above : Above(path)) {
        allowedContexts.insert(above);
        if (content.contexts.count(above) == 0) diff.push_back("no context on the way: " + above);
      }
      switch (entry.binding) {
        case Binding::kObject: {
          expectedObjects.insert(path + suffix);
          allowedContexts.insert(path);
          allowedContexts.insert(path + "/" + Pid());
          auto found = content.objects.find(path + suffix);
          if (found == content.objects.end()) {
            diff.push_back("missing object: " + path);
          } else if (!found->second->_is_equivalent(m_objects[entry.object])) {
            diff.push_back("another object bound at " + path);
          }
          break;
        }
        case Binding::kNewContext:
          allowedContexts.insert(path);
          if (content.contexts.count(path) == 0) diff.push_back("missing context: " + path);
          break;
        case Binding::kCallerContext: {
          auto found = content.callerContexts.find(path);
          if (found == content.callerContexts.end()) {
            diff.push_back("missing caller's context: " + path);
          } else if (found->second != entry.object) {
            diff.push_back("another caller's context at " + path);
          }
          break;
        }
      }
    }
    for (const auto& [path, object] : content.objects) {
      if (CORBA::is_nil(object)) diff.push_back("nil object bound at " + path);
      if (expectedObjects.count(path) == 0) diff.push_back("extra object: " + path);
    }
    for (const std::string& path : content.contexts)
      if (allowedContexts.count(path) == 0) diff.push_back("extra context: " + path);
    for (const auto& [path, which] : content.callerContexts) {
      auto entry = model.entries().find(path);
      if (entry == model.entries().end() || entry->second.binding != Binding::kCallerContext)
        diff.push_back("extra caller's context: " + path);
    }
    for (const std::string& path : model.withdrawn()) {
      const bool bound = content.contexts.count(path) != 0 || content.objects.count(path) != 0 ||
                         content.callerContexts.count(path) != 0;
      if (bound && allowedContexts.count(path) == 0)
        diff.push_back("withdrawn name still bound: " + path);
    }
    return diff;
  }

  // Waits until the server agrees with the model; the last differences
  // when it does not by the deadline.
  std::vector<std::string> WaitForAgreement(const Model& model) {
    std::vector<std::string> diff;
    nstest::WaitFor(
        [&] {
          diff = Compare(model);
          return diff.empty();
        },
        kQuietDeadline, milliseconds(50));
    return diff;
  }

  // Waits one window of two full checks and two probes, in which a quiet
  // handle makes its probes and its full checks and nothing more. nsserver
  // counts the calls, and windows are watched until one stays within that
  // (a replay still in flight may spoil the first); a handle that keeps
  // replaying never gets one. omniNames counts nothing: its window is only
  // waited for. Empty when quiet.
  std::string WaitForQuiet(const Model& model) {
    const milliseconds window(2 * kCheckMs + 2 * kProbeMs);
    if (m_statsPath.empty()) {
      std::this_thread::sleep_for(window);  // the time the handle is given to act
      return "";
    }
    const unsigned long long probes = window.count() / kProbeMs + 2;
    const unsigned long long checks = window.count() / kCheckMs + 2;
    // A full check resolves each entry once, and the connection check adds
    // one call.
    const unsigned long long bound = probes + checks * (model.entries().size() + 2);
    std::string last;
    const auto deadline = std::chrono::steady_clock::now() + kQuietDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto before = ReadStats(m_statsPath);
      std::this_thread::sleep_for(window);  // the window itself is what is measured
      const auto after = ReadStats(m_statsPath);
      if (before.count("pid") == 0 || after.count("pid") == 0 ||
          before.at("pid") != after.at("pid"))
        continue;
      unsigned long long writes = 0;
      for (const char* op : {"bind", "rebind", "unbind", "bind_context", "rebind_context",
                             "bind_new_context", "rename", "destroy"})
        writes += after.at(op) - before.at(op);
      const unsigned long long requests = after.at("requests") - before.at("requests");
      if (writes == 0 && requests <= bound) return "";
      last = std::to_string(writes) + " writes and " + std::to_string(requests) + " requests in " +
             std::to_string(window.count()) + " ms (at most " + std::to_string(bound) +
             " requests expected)";
    }
    return "the handle did not get quiet: " + last;
  }

 private:
  struct Content {
    std::map<std::string, CORBA::Object_var> objects;
    std::set<std::string> contexts;
    std::map<std::string, int> callerContexts;  // path -> context number
  };

  template <typename Body>
  void Follow(int result, Body&& body) {
    if (result == 1 || !IsRefusal(GetLastError(*m_handle).code)) body();
  }

  void Up(Model& model) {
    if (m_kind == ServerKind::kOmniNames) static_cast<nstest::OmniNames&>(*m_server).WipeData();
    m_server->Start();
    m_down = false;
    BindForeign();
    model.Restarted();
  }

  // Another client's object at "Foreign". The test ORB may still hold a
  // connection to the killed server, which the first call finds broken.
  void BindForeign() {
    bool bound = nstest::WaitFor(
        [&] {
          try {
            CosNaming::NamingContext_var root = m_server->Root();
            root->rebind(nstest::ParseName("Foreign"), m_foreign);
            return true;
          } catch (const CORBA::SystemException&) {
            return false;
          }
        },
        milliseconds(10 * kCallTimeoutMs));
    if (!bound) throw std::runtime_error("cannot bind the foreign object");
  }

  void Read(CosNaming::NamingContext_ptr context, const std::string& prefix, Content& content) {
    CosNaming::BindingList_var list;
    CosNaming::BindingIterator_var it;
    context->list(1000, list.out(), it.out());
    if (!CORBA::is_nil(it)) it->destroy();
    for (CORBA::ULong i = 0; i < list->length(); ++i) {
      const CosNaming::Binding& b = list[i];
      std::string name = b.binding_name[0].id.in();
      if (b.binding_name[0].kind.in()[0] != '\0')
        name += std::string(".") + b.binding_name[0].kind.in();
      const std::string path = prefix.empty() ? name : prefix + "/" + name;
      // nsserver's own registration of its factory is the server's.
      if (path == "TEV") continue;
      CORBA::Object_var object = context->resolve(b.binding_name);
      if (b.binding_type == CosNaming::nobject) {
        content.objects[path] = object._retn();
        continue;
      }
      bool callers = false;
      for (size_t c = 0; c < m_contexts.size() && !callers; ++c) {
        if (!CORBA::is_nil(object) && object->_is_equivalent(m_contexts[c])) {
          content.callerContexts[path] = static_cast<int>(c);
          callers = true;
        }
      }
      if (callers) continue;
      content.contexts.insert(path);
      CORBA::Object_var bounded = nstest::WithCallTimeout(object, milliseconds(kCallTimeoutMs));
      CosNaming::NamingContext_var below = CosNaming::NamingContext::_narrow(bounded);
      if (!CORBA::is_nil(below)) Read(below, path, content);
    }
  }

  const ServerKind m_kind;
  std::string m_statsPath;
  std::unique_ptr<nstest::NameServer> m_server;
  nstest::NsServer m_aux;  // serves the callers' own naming contexts
  std::vector<CORBA::Object_var> m_objects;
  std::vector<CORBA::Object_var> m_contexts;
  CORBA::Object_var m_foreign;
  std::unique_ptr<Handle> m_handle;
  bool m_down = false;
};

// Runs one sequence; an empty text when the server and the model agree
// and the handle is quiet.
std::string RunSequence(ServerKind kind, const std::vector<Op>& ops) {
  World world(kind);
  if (!world.Initialised()) return "the handle did not connect";
  Model model;
  for (const Op& op : ops) {
    const std::string broken = world.Apply(op, model);
    if (!broken.empty()) return broken;
  }
  world.EnsureUp(model);
  auto describe = [](const char* what, const std::vector<std::string>& diff) {
    std::string text = what;
    for (const std::string& d : diff) text += "\n  " + d;
    return text;
  };
  std::vector<std::string> diff = world.WaitForAgreement(model);
  if (!diff.empty()) return describe("the server does not hold what the handle registered:", diff);
  // Quiet means one probe interval and one full check have passed; what
  // the handle does then must leave the server as it is.
  const std::string noisy = world.WaitForQuiet(model);
  if (!noisy.empty()) return noisy;
  diff = world.Compare(model);
  if (!diff.empty()) return describe("once quiet, the server no longer holds it:", diff);
  return "";
}

// --- generators ---

rc::Gen<std::string> GenPath() {
  // Few names, so that sequences meet the same names, their parents and
  // their children again; "A" and "a" differ only in case.
  return rc::gen::apply(
      [](const std::vector<std::string>& names, const std::string& kind) {
        std::string path;
        for (const std::string& n : names) path += (path.empty() ? "" : "/") + n;
        return kind.empty() ? path : path + "." + kind;
      },
      rc::gen::mapcat(rc::gen::inRange(1, 4),
                      [](int n) {
                        return rc::gen::container<std::vector<std::string>>(
                            n, rc::gen::element<std::string>("A", "a", "B"));
                      }),
      rc::gen::element<std::string>("", "", "k"));
}

rc::Gen<Op> GenOp(bool renames) {
  const rc::Gen<OpKind> kinds = rc::gen::weightedElement<OpKind>({
      {6, OpKind::kRegister},
      {2, OpKind::kRegisterContext},
      {3, OpKind::kReregister},
      {2, OpKind::kReregisterContext},
      {5, OpKind::kUnregister},
      {3, OpKind::kRename},
      {1, OpKind::kRegisterRefused},
      {1, OpKind::kKill},
      {1, OpKind::kDown},
      {2, OpKind::kUp},
      {1, OpKind::kReregisterAll},
      {1, OpKind::kUnregisterAll},
  });
  return rc::gen::apply(
      [renames](OpKind kind, const std::string& path, const std::string& to, int object) {
        Op op;
        // omniNames has no rename: its sequences withdraw instead.
        op.kind = kind == OpKind::kRename && !renames ? OpKind::kUnregister : kind;
        op.path = path;
        op.to = to;
        op.object = object;
        if (kind == OpKind::kReregisterContext) {
          // The callers' contexts have names of their own.
          op.object = object % 2;
          op.path = "C" + std::to_string(op.object);
        }
        return op;
      },
      kinds, GenPath(), GenPath(), rc::gen::inRange(0, 3));
}

uint64_t Seed() {
  if (const char* text = getenv("NSCLIENT_MODEL_SEED")) return std::stoull(text);
  return std::random_device{}();
}

int Sequences() {
  if (const char* text = getenv("NSCLIENT_MODEL_SEQUENCES")) return std::stoi(text);
  return 6;
}

void CheckRandomSequences(ServerKind kind) {
  rc::detail::TestParams params;
  params.seed = Seed();
  params.maxSuccess = Sequences();
  std::cout << "model property: seed " << params.seed << " (NSCLIENT_MODEL_SEED=" << params.seed
            << " repeats it), " << params.maxSuccess << " sequences" << std::endl;
  rc::detail::TestMetadata metadata;
  metadata.id = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  metadata.description = metadata.id;
  const bool renames = kind == ServerKind::kNsServer;
  const auto result = rc::detail::checkTestable(
      [kind, renames] {
        // Up to 16 calls a sequence, whatever the run's size.
        const auto ops = *rc::gen::resize(
            16, rc::gen::nonEmpty(rc::gen::container<std::vector<Op>>(GenOp(renames))));
        const std::string failure = RunSequence(kind, ops);
        if (!failure.empty()) RC_FAIL(failure);
      },
      metadata, params);
  if (!result.template is<rc::detail::SuccessResult>()) {
    std::ostringstream text;
    rc::detail::printResultMessage(result, text);
    ADD_FAILURE() << text.str();
  }
}

TEST(ModelProperty, RandomSequencesOnNsServer) { CheckRandomSequences(ServerKind::kNsServer); }

TEST(ModelProperty, RandomSequencesOnOmniNames) { CheckRandomSequences(ServerKind::kOmniNames); }

// --- the faults that were found, as fixed sequences ---

Op Do(OpKind kind, std::string path = "", std::string to = "", bool mustSucceed = false) {
  Op op;
  op.kind = kind;
  op.path = std::move(path);
  op.to = std::move(to);
  op.mustSucceed = mustSucceed;
  return op;
}

struct Regression {
  const char* name;
  std::vector<Op> ops;
  bool renames = false;  // needs nsserver's rename
};

std::vector<Op> ManyThenRefused() {
  std::vector<Op> ops;
  for (int i = 0; i < 20; ++i) ops.push_back(Do(OpKind::kRegister, "Many/N" + std::to_string(i)));
  ops.push_back(Do(OpKind::kRegisterRefused, "Below"));
  return ops;
}

std::vector<Op> ManyBelowAWithdrawnContext() {
  std::vector<Op> ops;
  for (int i = 0; i < 20; ++i)
    ops.push_back(Do(OpKind::kRegister, "Demo/Svc/N" + std::to_string(i)));
  ops.push_back(Do(OpKind::kRegister, "Other"));
  ops.push_back(Do(OpKind::kUnregister, "Demo/Svc"));
  return ops;
}

const std::vector<Regression>& Regressions() {
  static const std::vector<Regression> cases = {
      {"RenameOfAContextMovesWhatIsBelowIt",
       {Do(OpKind::kRegister, "Demo/Grp/A"), Do(OpKind::kRename, "Demo/Grp", "Demo/Grp2")},
       true},
      {"ARefusedRegistrationIsNeverReplayed", ManyThenRefused()},
      {"RegistrationsDuringAnOutageAreMadeLater",
       {Do(OpKind::kRegister, "A"), Do(OpKind::kRegister, "C"), Do(OpKind::kDown),
        Do(OpKind::kRegister, "B"), Do(OpKind::kUnregister, "C"), Do(OpKind::kUp)}},
      {"NamesThatDifferInCaseAreDifferentNames",
       {Do(OpKind::kRegister, "Svc"), Do(OpKind::kRegister, "svc"),
        Do(OpKind::kUnregister, "svc")}},
      {"ReregisterAllAfterAWithdrawalSucceeds",
       {Do(OpKind::kRegister, "Gone"), Do(OpKind::kUnregister, "Gone"),
        Do(OpKind::kReregisterAll, "", "", true), Do(OpKind::kReregisterAll, "", "", true),
        Do(OpKind::kKill), Do(OpKind::kUnregisterAll, "", "", true)}},
      {"AFailedRenameCreatesNothing",
       {Do(OpKind::kRegister, "Kept"), Do(OpKind::kRename, "Missing/Y/Z", "Fresh/Q/R")},
       true},
      {"NamesBelowAWithdrawnContextCostNothing", ManyBelowAWithdrawnContext()},
      {"AWithdrawnDeepContextStaysWithdrawnAfterARestart",
       {Do(OpKind::kRegister, "A/B/C"), Do(OpKind::kRegister, "A/B/D"),
        Do(OpKind::kRegister, "A/E"), Do(OpKind::kUnregister, "A/B"), Do(OpKind::kKill)}},
      {"RegisteringBelowAWithdrawnContextBringsNothingBack",
       {Do(OpKind::kRegister, "A/B/Old"), Do(OpKind::kUnregister, "A/B"),
        Do(OpKind::kRegister, "A/B/New"), Do(OpKind::kKill)}},
  };
  return cases;
}

class ModelRegression : public ::testing::TestWithParam<std::pair<Regression, ServerKind>> {};

TEST_P(ModelRegression, ServerHoldsWhatTheHandleRegistered) {
  const auto& [regression, kind] = GetParam();
  std::ostringstream calls;
  for (const Op& op : regression.ops) calls << "\n  " << op;
  const std::string failure = RunSequence(kind, regression.ops);
  EXPECT_EQ(failure, "") << "calls:" << calls.str();
}

std::vector<std::pair<Regression, ServerKind>> RegressionCases() {
  std::vector<std::pair<Regression, ServerKind>> cases;
  for (const Regression& r : Regressions()) {
    cases.push_back({r, ServerKind::kNsServer});
    if (!r.renames) cases.push_back({r, ServerKind::kOmniNames});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ModelRegression, ::testing::ValuesIn(RegressionCases()),
    [](const ::testing::TestParamInfo<std::pair<Regression, ServerKind>>& info) {
      return std::string(info.param.first.name) +
             (info.param.second == ServerKind::kNsServer ? "_NsServer" : "_OmniNames");
    });

}  // namespace
