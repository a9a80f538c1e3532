// Register, reregister and unregister through the library against bind,
// rebind and unbind of the same four-component names on the raw root.
#include <omniORB4/CORBA.h>

#include "paired.h"
#include "rows.h"

namespace nsbench {

void RunSingleOps(const Env& env, NSHandle handle, size_t count, Report& report) {
  const std::string context = "BenchOps";
  const NCKey contextKey = Key(context);
  NCKey nameKey = {};
  CosNaming::Name rawName;
  auto prepare = [&](size_t i) {
    nameKey = Key(Numbered("lib", i), "svc");
    rawName = ObjectName(env, context, Numbered("raw", i), "svc");
  };
  CORBA::Object_ptr object = env.object.in();

  PairRow reg{"register", "bind of context/name.kind/pid/nodeid", {}, {}};
  RunPairs(
      reg, count, env.phaseSeconds, 1, prepare,
      [&](size_t) {
        return NS_Register(handle, &contextKey, &nameKey, CORBA::Object::_duplicate(object)) == 1;
      },
      [&](size_t) {
        env.root->bind(rawName, object);
        return true;
      });
  const size_t bound = reg.library.Count();
  report.rows.push_back(std::move(reg));

  PairRow rereg{"reregister", "rebind of the same name", {}, {}};
  RunPairs(
      rereg, bound, env.phaseSeconds, 1, prepare,
      [&](size_t) {
        return NS_Reregister(handle, &contextKey, &nameKey, CORBA::Object::_duplicate(object)) == 1;
      },
      [&](size_t) {
        env.root->rebind(rawName, object);
        return true;
      });
  report.rows.push_back(std::move(rereg));

  PairRow unreg{"unregister", "unbind of the same name", {}, {}};
  RunPairs(
      unreg, bound, env.phaseSeconds, 1, prepare,
      [&](size_t) { return NS_Unregister(handle, &contextKey, &nameKey) == 1; },
      [&](size_t) {
        env.root->unbind(rawName);
        return true;
      });
  report.rows.push_back(std::move(unreg));
}

}  // namespace nsbench
