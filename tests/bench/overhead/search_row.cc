// NS_FindNSItems against the hand-written walk of raw_walk.cc, over
// registrations made by raw binds in a context of their own.
#include <omniORB4/CORBA.h>

#include "paired.h"
#include "raw_walk.h"
#include "rows.h"

namespace nsbench {

// The entries are bound with raw binds before timing, so the library and both walks search the
// same bindings. A round counts as good only when its side finds exactly `names` items.
void RunSearch(const Env& env, NSHandle handle, size_t names, size_t rounds, Report& report) {
  const std::string context = "BenchFind" + env.tag;
  for (size_t i = 0; i < names; ++i)
    env.root->bind(ObjectName(env, context, Numbered("find", i), "svc"), env.object);
  const NCKey contextKey = Key(context);
  const NCKey pattern = Key("%", "%");
  PairRow row{"FindNSItems (" + std::to_string(names) + " names)",
              "walk: list/next_n/resolve/narrow as the library",
              {},
              {},
              {}};
  RunPairs(
      row, rounds, env.phaseSeconds, 1, [](size_t) {},
      [&](size_t) {
        Naming_Context_Info* items = nullptr;
        uint32_t count = 0;
        // `ok` is taken before the release, so the check on `count` relies only on the call's own
        // result and the returned number.
        const bool ok = NS_FindNSItems(handle, &contextKey, &pattern, &items, &count) == 1;
        NS_Release(&items);
        return ok && count == names;
      },
      [&](size_t) { return RawFindAll(env.root, context, env.rawTimeoutMs).size() == names; },
      [&](size_t) { return RawFindAll(env.plainRoot, context, 0).size() == names; });
  report.rows.push_back(std::move(row));
}

}  // namespace nsbench
