// NS_ReregisterAll of a handle's registrations against one rebind per
// name on the raw root.
#include <omniORB4/CORBA.h>

#include <vector>

#include "paired.h"
#include "rows.h"

namespace nsbench {

// Binds `names` names on each of the three sides in one context, so that every timed round rebinds
// all N of a side. The row is labelled per name, and RunPairs is given `names` where the
// single-call rows give 1.
void RunReregisterAll(const Env& env, size_t names, size_t rounds, Report& report) {
  const std::string context = "BenchAll" + env.tag;
  const NCKey contextKey = Key(context);
  NSHandle handle = OpenHandle(env);
  std::vector<CosNaming::Name> rawNames, plainNames;
  for (size_t i = 0; i < names; ++i) {
    const NCKey nameKey = Key(Numbered("lib", i), "svc");
    // Each NS_Register gets its own duplicate of the object. A result other than 1 throws before
    // any timing, so NS_ReregisterAll always covers exactly `names` registrations.
    if (NS_Register(handle, &contextKey, &nameKey, CORBA::Object::_duplicate(env.object)) != 1)
      throw std::runtime_error("ReregisterAll: registration failed");
    // The prefixes "lib", "raw" and "plain" keep the three sides' names apart inside the shared
    // context.
    rawNames.push_back(ObjectName(env, context, Numbered("raw", i), "svc"));
    env.root->bind(rawNames.back(), env.object);
    plainNames.push_back(ObjectName(env, context, Numbered("plain", i), "svc"));
    env.plainRoot->bind(plainNames.back(), env.object);
  }
  PairRow row{"ReregisterAll per name (N=" + std::to_string(names) + ")",
              "N rebinds of the same names",
              {},
              {},
              {}};
  RunPairs(
      row, rounds, env.phaseSeconds, static_cast<double>(names), [](size_t) {},
      [&](size_t) { return NS_ReregisterAll(handle); },
      [&](size_t) {
        // Returns true unconditionally, because a failed CosNaming rebind raises a CORBA exception
        // instead of returning a status.
        for (const CosNaming::Name& name : rawNames) env.root->rebind(name, env.object);
        return true;
      },
      [&](size_t) {
        for (const CosNaming::Name& name : plainNames) env.plainRoot->rebind(name, env.object);
        return true;
      });
  report.rows.push_back(std::move(row));
  // The handle ends only after the row is stored; the raw and plain bindings stay in the context.
  NS_TermNameService(&handle);
}

}  // namespace nsbench
