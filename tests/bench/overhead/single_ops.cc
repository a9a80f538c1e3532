// Register, reregister and unregister through the library against bind,
// rebind and unbind of the same four-component names on the raw root,
// with the library's call timeout and without one.
#include <omniORB4/CORBA.h>

#include "paired.h"
#include "rows.h"

namespace nsbench {

// Runs three phases in a fixed order: register, reregister, then unregister. Each phase uses
// `prepare` to rebuild the i-th names, so the later phases address exactly the names that the
// register phase bound. Reversing the order would rebind or unbind names that do not exist.
void RunSingleOps(const Env& env, NSHandle handle, size_t count, Report& report) {
  const std::string context = "BenchOps" + env.tag;
  const NCKey contextKey = Key(context);
  NCKey nameKey = {};
  CosNaming::Name rawName, plainName;
  auto prepare = [&](size_t i) {
    nameKey = Key(Numbered("lib", i), "svc");
    rawName = ObjectName(env, context, Numbered("raw", i), "svc");
    plainName = ObjectName(env, context, Numbered("plain", i), "svc");
  };
  // This is a borrowed pointer that stays owned by env.object. Each library call is handed its own
  // _duplicate, while bind, rebind and unbind take the reference without keeping this one.
  CORBA::Object_ptr object = env.object.in();

  PairRow reg{"register", "bind of context/name.kind/pid/nodeid", {}, {}, {}};
  RunPairs(
      reg, count, env.phaseSeconds, 1, prepare,
      [&](size_t) {
        return NS_Register(handle, &contextKey, &nameKey, CORBA::Object::_duplicate(object)) == 1;
      },
      [&](size_t) {
        env.root->bind(rawName, object);
        return true;
      },
      [&](size_t) {
        env.plainRoot->bind(plainName, object);
        return true;
      });
  // The later phases run as many rounds as register recorded, not `count`. This keeps them on
  // names that are really bound. For example, if register stops after 700 of 1000, reregister and
  // unregister each run 700.
  const size_t bound = reg.library.Count();
  report.rows.push_back(std::move(reg));

  PairRow rereg{"reregister", "rebind of the same name", {}, {}, {}};
  RunPairs(
      rereg, bound, env.phaseSeconds, 1, prepare,
      [&](size_t) {
        return NS_Reregister(handle, &contextKey, &nameKey, CORBA::Object::_duplicate(object)) == 1;
      },
      [&](size_t) {
        env.root->rebind(rawName, object);
        return true;
      },
      [&](size_t) {
        env.plainRoot->rebind(plainName, object);
        return true;
      });
  report.rows.push_back(std::move(rereg));

  PairRow unreg{"unregister", "unbind of the same name", {}, {}, {}};
  RunPairs(
      unreg, bound, env.phaseSeconds, 1, prepare,
      [&](size_t) { return NS_Unregister(handle, &contextKey, &nameKey) == 1; },
      [&](size_t) {
        env.root->unbind(rawName);
        return true;
      },
      [&](size_t) {
        env.plainRoot->unbind(plainName);
        return true;
      });
  report.rows.push_back(std::move(unreg));
}

bool RunCallsOnly(const Env& env, const std::string& side, size_t count) {
  // An unknown side is rejected before any handle is opened.
  if (side != "lib" && side != "raw" && side != "plain") return false;
  NSHandle handle = OpenHandle(env);
  const std::string context = "BenchCalls" + env.tag;
  const NCKey contextKey = Key(context);
  CORBA::Object_ptr object = env.object.in();
  bool ok = true;
  // The loop stops at the first library failure. On the raw and plain sides `ok` never changes,
  // since a failed bind raises a CORBA exception rather than returning false.
  for (size_t i = 0; i < count && ok; ++i) {
    if (side == "lib") {
      const NCKey nameKey = Key(Numbered("lib", i), "svc");
      ok = NS_Register(handle, &contextKey, &nameKey, CORBA::Object::_duplicate(object)) == 1;
    } else if (side == "raw") {
      env.root->bind(ObjectName(env, context, Numbered("raw", i), "svc"), object);
    } else {
      env.plainRoot->bind(ObjectName(env, context, Numbered("plain", i), "svc"), object);
    }
  }
  // The handle is ended on every path past the side check, including after a failed registration.
  NS_TermNameService(&handle);
  return ok;
}

}  // namespace nsbench
