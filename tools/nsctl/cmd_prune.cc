// prune: unbinds the library's object entries below a path that nothing
// stands behind any more. An entry (path / process id / node id) goes only
// when both hold: its process id names no live process on this host, and
// its object does not exist (_non_existent true, or OBJECT_NOT_EXIST,
// within the call timeout). An object that cannot be reached is kept: it
// may be on another host, or its server may come back. nsctl asks before
// it unbinds anything (--yes skips the question).
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "commands.h"
#include "errors.h"
#include "naming.h"
#include "output.h"
#include "paths.h"
#include "session.h"
#include "target.h"

namespace nsctl {

namespace {

constexpr size_t kMaxDepth = 256;

struct Candidate {
  std::vector<NameText> names;  // full name of the object entry
  long pid = 0;
  bool remove = false;
  std::string reason;
  CosNaming::NamingContext_var pidContext;
  CosNaming::NameComponent node;  // as listed in the pid context
  CosNaming::NameComponent pidName;
  CosNaming::NamingContext_var parent;  // holds the pid context
};

bool ProcessRuns(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// Whether the object is known not to exist; `reason` says what was seen.
bool ObjectGone(CORBA::Object_ptr object, std::string& reason) {
  try {
    if (object->_non_existent()) {
      reason = "the object does not exist";
      return true;
    }
    reason = "the object exists";
  } catch (const CORBA::OBJECT_NOT_EXIST&) {
    reason = "the object does not exist (OBJECT_NOT_EXIST)";
    return true;
  } catch (const CORBA::SystemException& e) {
    reason = std::string("the object cannot be reached (") + e._name() + "): not known to be gone";
  }
  return false;
}

CosNaming::Name OneName(const CosNaming::NameComponent& component) {
  CosNaming::Name name;
  name.length(1);
  name[0] = component;
  return name;
}

struct Walker {
  std::vector<Candidate> found;
  std::vector<CosNaming::NamingContext_ptr> descent;  // not owned

  void Walk(CosNaming::NamingContext_ptr context, std::vector<NameText>& names) {
    for (CosNaming::NamingContext_ptr ancestor : descent)
      if (context->_is_equivalent(ancestor)) return;
    if (descent.size() >= kMaxDepth) return;
    descent.push_back(context);
    for (const Entry& e : ListContext(context)) {
      if (!e.isContext) continue;
      CosNaming::NamingContext_var sub;
      try {
        CORBA::Object_var object = context->resolve(OneName(e.name));
        sub = CosNaming::NamingContext::_narrow(object);
      } catch (const CORBA::Exception&) {
        continue;  // a context elsewhere that cannot be reached: not ours to judge
      }
      if (CORBA::is_nil(sub)) continue;
      names.push_back(TextOf(e.name));
      const NameText& pidText = names.back();
      const bool isPid = !pidText.id.empty() && pidText.id.size() < 10 && pidText.kind.empty() &&
                         pidText.id.find_first_not_of("0123456789") == std::string::npos;
      if (isPid) {
        for (const Entry& node : ListContext(sub)) {
          if (node.isContext) continue;
          Candidate c;
          c.names = names;
          c.names.push_back(TextOf(node.name));
          c.pid = std::stol(pidText.id);
          c.pidContext = CosNaming::NamingContext::_duplicate(sub);
          c.node = node.name;
          c.pidName = e.name;
          c.parent = CosNaming::NamingContext::_duplicate(context);
          found.push_back(std::move(c));
        }
      }
      Walk(sub, names);
      names.pop_back();
    }
    descent.pop_back();
  }
};

void Judge(Candidate& c) {
  if (c.pid <= 0 || ProcessRuns(c.pid)) {
    c.reason = "process " + std::to_string(c.pid) + " is running on this host";
    return;
  }
  CORBA::Object_var object;
  try {
    object = c.pidContext->resolve(OneName(c.node));
  } catch (const CORBA::Exception& e) {
    c.reason = std::string("cannot resolve the entry (") + e._name() + ")";
    return;
  }
  std::string seen;
  c.remove = ObjectGone(object, seen);
  c.reason = "process " + std::to_string(c.pid) + " is not running; " + seen;
}

bool Confirm(size_t count) {
  std::fprintf(stderr, "nsctl: unbind %zu entr%s? [y/N] ", count, count == 1 ? "y" : "ies");
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes";
}

// Unbinds the object entry, then its process-id context when that is empty.
void Unbind(Candidate& c) {
  c.pidContext->unbind(OneName(c.node));
  if (!ListContext(c.pidContext).empty()) return;
  try {
    c.parent->unbind(OneName(c.pidName));
    c.pidContext->destroy();
  } catch (const CORBA::Exception&) {
    // Another client bound something meanwhile, or the context is gone: the
    // entry itself is removed all the same.
  }
}

}  // namespace

int RunPrune(Invocation& inv) {
  const Target target =
      ParseTarget("prune", inv.args.empty() ? "" : inv.args[0], inv.Value("kind"), inv.Has("kind"));
  MakeKey("prune", target.Dotted(), target.Kind());
  Session session(inv, false);
  CosNaming::NamingContext_var root = session.Root();
  Resolved at = ResolveTarget(root, target);
  const std::string shown = target.names.empty() ? std::string("(root)") : at.Standard();
  Walker walker;
  try {
    CosNaming::NamingContext_var start = CosNaming::NamingContext::_narrow(at.object);
    if (CORBA::is_nil(start)) throw Failure(NS_ERR_CANNOT_PROCEED, shown + ": no naming context");
    std::vector<NameText> names = at.names;
    walker.Walk(start, names);
    for (Candidate& c : walker.found) Judge(c);
  } catch (const CORBA::Exception& e) {
    throw FromCorba(e, "prune " + shown);
  }

  size_t toRemove = 0;
  for (const Candidate& c : walker.found) toRemove += c.remove ? 1 : 0;
  if (!inv.json) {
    for (const Candidate& c : walker.found)
      PrintLine(std::string(c.remove ? "gone " : "keep ") + StandardName(c.names) + ": " +
                c.reason);
  }
  const bool confirmed = toRemove > 0 && (inv.Has("yes") || Confirm(toRemove));
  Json removed = Json::array(), kept = Json::array();
  for (Candidate& c : walker.found) {
    bool gone = false;
    if (c.remove && confirmed) {
      try {
        Unbind(c);
        gone = true;
      } catch (const CORBA::Exception& e) {
        c.reason += std::string("; unbinding failed (") + e._name() + ")";
      }
    } else if (c.remove) {
      c.reason += "; not confirmed";
    }
    Json entry = {{"fullName", StandardName(c.names)}, {"pid", c.pid}, {"reason", c.reason}};
    (gone ? removed : kept).push_back(entry);
    if (gone && !inv.json) PrintLine("removed " + StandardName(c.names) + " (" + c.reason + ")");
  }
  if (inv.json) {
    PrintJson({{"command", "prune"},
               {"path", target.Dotted()},
               {"fullName", at.Standard()},
               {"removed", removed},
               {"kept", kept}});
  } else if (toRemove == 0) {
    PrintLine("nothing to prune below " + shown + " (" + std::to_string(walker.found.size()) +
              " entr" + (walker.found.size() == 1 ? "y" : "ies") + " kept)");
  }
  if (toRemove > 0 && !confirmed) throw Unsuccessful("nothing removed: not confirmed", inv.json);
  if (removed.size() < toRemove)
    throw Failure(NS_ERR_SYSTEM_EXCEPTION, "prune " + shown + ": not every entry could be unbound");
  return 0;
}

}  // namespace nsctl
