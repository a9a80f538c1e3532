// find: the library's wildcard search (NS_FindNSItems), one row per match,
// with liveness (NS_CheckValidity) and references on request.
#include "commands.h"
#include "errors.h"
#include "output.h"
#include "paths.h"
#include "session.h"
#include "text.h"

namespace nsctl {

namespace {

// Frees the search result whatever happens.
struct Items {
  Naming_Context_Info* items = nullptr;
  uint32_t count = 0;
  ~Items() { NS_Release(&items); }
};

}  // namespace

int RunFind(Invocation& inv) {
  const std::string pattern = inv.args[0];
  const std::string kind = inv.Value("kind", "%");
  const std::string context = inv.Value("context");
  const bool check = inv.Has("check"), withIor = inv.Has("ior");
  const NCKey contextKey = MakeKey("find", context, "");
  const NCKey patternKey = MakeKey("find", pattern, kind);

  Session session(inv, false);
  Items found;
  // Nothing found is a result of 0 without an error code; an error code
  // after any result, 1 included, is a failure (a search that broke off
  // must not pass for a complete one).
  NS_FindNSItems(session.handle(), &contextKey, &patternKey, &found.items, &found.count);
  uint32_t code = NS_OK;
  NS_GetLastError(session.handle(), &code, nullptr, 0);
  if (code != NS_OK) throw LastErrorOf(session.handle(), "find " + pattern);

  Json matches = Json::array();
  Table table;
  std::vector<std::string> header = {"PATH", "KIND", "TYPE"};
  if (check) header.push_back("ALIVE");
  if (withIor) header.push_back("IOR");
  table.Add(header);
  for (uint32_t i = 0; i < found.count; ++i) {
    const Naming_Context_Info& item = found.items[i];
    Json match = {{"path", ToUtf8(item.id, MAX_NCKEY_ID_LENGTH)},
                  {"kind", ToUtf8(item.kind, MAX_NCKEY_KIND_LENGTH)},
                  {"type", item.isContext ? "context" : "object"}};
    std::vector<std::string> row = {match["path"], match["kind"], match["type"]};
    if (check) {
      const bool alive = NS_CheckValidity(session.handle(), CORBA::Object::_duplicate(item.object));
      match["alive"] = alive;
      row.push_back(alive ? "alive" : "not reachable");
    }
    if (withIor) {
      CORBA::String_var ior = inv.orb->object_to_string(item.object);
      match["ior"] = ior.in();
      row.push_back(ior.in());
    }
    matches.push_back(match);
    table.Add(row);
  }
  if (inv.json) {
    PrintJson({{"context", context}, {"pattern", pattern}, {"kind", kind}, {"matches", matches}});
  } else if (found.count > 0) {
    table.Print();
  }
  if (found.count == 0) {
    std::string what = "no match for " + pattern + " (kind " + kind + ")";
    if (!context.empty()) what += " below " + context;
    throw Unsuccessful(what);
  }
  return 0;
}

}  // namespace nsctl
