// register, reregister, unregister and rename: the library's functions on
// a dotted path, one call each. A stringified name whose names on the way
// carry kinds cannot be a library path: unregister unbinds it itself, the
// others refuse it.
#include <unistd.h>

#include <cstdio>

#include "commands.h"
#include "errors.h"
#include "naming.h"
#include "objects.h"
#include "output.h"
#include "paths.h"
#include "session.h"
#include "target.h"

namespace nsctl {

namespace {

// Binds, unbinds and renames single entries. Register and reregister bind an object, or a new
// context with --context, under a dotted path taken from the root. Unregister calls the library
// with that path, or unbinds the full name itself when names on the way carry kinds. Rename splits
// the path into its parent and its last name and renames within the parent. Each command builds
// its keys with MakeKey before opening a Session, so over-long paths fail as usage errors before
// any connection, and each reports one line or one JSON document.
std::string Shown(const std::string& path, const std::string& kind) {
  return kind.empty() ? path : path + " (kind " + kind + ")";
}

// The JSON document starts with command, path and kind. update then merges the extra keys, and an
// extra key of the same name replaces the earlier value.
void Report(const Invocation& inv, const std::string& action, const std::string& path,
            const std::string& kind, Json extra = Json::object()) {
  if (inv.json) {
    Json document = {{"command", inv.command->name}, {"path", path}, {"kind", kind}};
    document.update(extra);
    PrintJson(document);
  } else {
    PrintLine(action + " " + Shown(path, kind));
  }
}

// The object argument of register / reregister: an IOR, or nil for
// --context (the library then creates a naming context).
CORBA::Object_ptr ObjectArgument(const Invocation& inv) {
  const char* name = inv.command->name;
  const bool asContext = inv.Has("context");
  // Exactly one of the two must be given. 'register A.B IOR --context' and 'register A.B' are both
  // refused.
  if (asContext && inv.args.size() == 2)
    throw UsageError(name, "give either an IOR or --context, not both");
  if (!asContext && inv.args.size() != 2) throw UsageError(name, "an IOR or --context is needed");
  return asContext ? CORBA::Object::_nil() : ParseReference(inv.orb, name, inv.args[1]);
}

// The path argument of a command that calls the library with it.
Target LibraryTarget(const Invocation& inv, const std::string& text) {
  const char* name = inv.command->name;
  if (text.empty()) throw UsageError(name, "the path is empty");
  const Target target = ParseTarget(name, text, inv.Value("kind"), inv.Has("kind"));
  // A dotted path cannot carry kinds on intermediate names, so such a target is refused here
  // rather than passed to the library.
  if (!target.FitsDottedPath())
    throw UsageError(
        name, target.Shown() + ": only the last name of a path can carry a kind for " + name);
  return target;
}

int Bind(Invocation& inv, bool again) {
  const char* name = inv.command->name;
  const Target target = LibraryTarget(inv, inv.args[0]);
  const std::string path = target.Dotted(), kind = target.Kind();
  // The empty context key makes the path count from the root.
  const NCKey context = MakeKey(name, "", ""), key = MakeKey(name, path, kind);
  CORBA::Object_var object = ObjectArgument(inv);
  Session session(inv, false);
  // _retn hands the reference to the call and leaves the _var empty, so it is not released here.
  // With --context, nil is passed.
  const int ok = again ? NS_Reregister(session.handle(), &context, &key, object._retn())
                       : NS_Register(session.handle(), &context, &key, object._retn());
  if (!ok) throw LastErrorOf(session.handle(), std::string(name) + " " + Shown(path, kind));
  Report(
      inv, again ? "reregistered" : "registered", path, kind,
      {{"type", inv.Has("context") ? "context" : "object"}, {"pid", static_cast<long>(getpid())}});
  // The entry names this process, which ends now: nothing keeps it alive
  // or removes it.
  if (!inv.Has("context"))
    std::fprintf(stderr,
                 "nsctl: warning: the entry belongs to process %ld (this nsctl), which ends now: "
                 "no live process stands behind it. 'nsctl publish' keeps an entry as long as a "
                 "process runs; 'nsctl prune' removes entries of processes that are gone.\n",
                 static_cast<long>(getpid()));
  return 0;
}

}  // namespace

int RunRegister(Invocation& inv) { return Bind(inv, false); }

int RunReregister(Invocation& inv) { return Bind(inv, true); }

int RunUnregister(Invocation& inv) {
  if (inv.args[0].empty()) throw UsageError("unregister", "the path is empty");
  const Target target = ParseTarget("unregister", inv.args[0], inv.Value("kind"), inv.Has("kind"));
  const std::string path = target.Dotted(), kind = target.Kind();
  // The limits are checked on both branches, before any connection.
  MakeKey("unregister", path, kind);
  if (!target.FitsDottedPath()) {
    // Kinds on the way: the binding is unbound by its names.
    Session session(inv, false);
    CosNaming::NamingContext_var root = session.Root();
    // Unbinds the full name from the root, component by component as written.
    UnbindNames(root, target.names);
    if (inv.json) {
      PrintJson({{"command", "unregister"},
                 {"path", path},
                 {"kind", kind},
                 {"fullName", target.Standard()}});
    } else {
      PrintLine("unregistered " + target.Shown());
    }
    return 0;
  }
  const NCKey context = MakeKey("unregister", "", ""), key = MakeKey("unregister", path, kind);
  Session session(inv, false);
  if (!NS_Unregister(session.handle(), &context, &key))
    throw LastErrorOf(session.handle(), "unregister " + Shown(path, kind));
  Report(inv, "unregistered", path, kind);
  return 0;
}

int RunRename(Invocation& inv) {
  const std::string path = LibraryTarget(inv, inv.args[0]).Dotted(), newName = inv.args[1];
  const std::string kind = LibraryTarget(inv, inv.args[0]).Kind();
  // Without --new-kind the old kind is kept. Giving it as an empty value clears the kind.
  const std::string newKind = inv.Has("new-kind") ? inv.Value("new-kind") : kind;
  if (path.empty() || newName.empty()) throw UsageError("rename", "a path or name is empty");
  const std::string parent = ParentPath(path);
  MakeKey("rename", path, kind);
  const NCKey context = MakeKey("rename", parent, "");
  // For path A.B.C and new name D, the context is A.B, the old key is C and the new key is D, so
  // newPath is A.B.D. That full new path is checked against the limits too, since it may be longer
  // than the old one.
  const NCKey oldKey = MakeKey("rename", LastName(path), kind);
  const NCKey newKey = MakeKey("rename", newName, newKind);
  const std::string newPath = parent.empty() ? newName : parent + "." + newName;
  MakeKey("rename", newPath, newKind);
  Session session(inv, false);
  if (!NS_Rename(session.handle(), &context, &oldKey, &newKey))
    throw LastErrorOf(session.handle(), "rename " + Shown(path, kind));
  if (inv.json) {
    PrintJson({{"command", "rename"},
               {"path", path},
               {"kind", kind},
               {"newPath", newPath},
               {"newKind", newKind}});
  } else {
    PrintLine("renamed " + Shown(path, kind) + " to " + Shown(newPath, newKind));
  }
  return 0;
}

}  // namespace nsctl
