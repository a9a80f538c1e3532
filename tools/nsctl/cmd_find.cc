// find: the library's wildcard search (NS_FindNSItems), one row per match
// with its full standard name, with liveness (NS_CheckValidity) and
// references on request. Nothing found has one face: the "no match" line
// and exit status 1, whether the walk found nothing or the names before
// the first '%' are not bound; only a missing --context is an error.
#include "commands.h"
#include "errors.h"
#include "naming.h"
#include "output.h"
#include "paths.h"
#include "session.h"
#include "target.h"
#include "text.h"

namespace nsctl {

namespace {

// Frees the search result whatever happens.
struct Items {
  Naming_Context_Info* items = nullptr;
  uint32_t count = 0;
  ~Items() { NS_Release(&items); }
};

// Why a search may have found nothing, for the "no match" line.
std::string NoMatchHint(const std::string& pattern, bool fixedPartMissing) {
  if (pattern.find('%') == std::string::npos && pattern.find_first_of("*?") != std::string::npos)
    return "; '%' is the wildcard, not '*' or '?'";
  if (fixedPartMissing && pattern.find('%') == std::string::npos)
    return "; nothing is bound at that path with that kind (names on the way with empty kinds)";
  if (fixedPartMissing)
    return "; the names before the first '%' must be bound as written, case included, with "
           "empty kinds (for the instances of a service of a kind, write 'Path.Service%')";
  return "";
}

}  // namespace

int RunFind(Invocation& inv) {
  const std::string pattern = inv.args[0];
  const std::string kind = inv.Value("kind", "%");
  const bool check = inv.Has("check"), withIor = inv.Has("ior");
  const Target context = ParseTarget("find", inv.Value("context"), "", false);
  if (!context.FitsDottedPath())
    throw UsageError("find", "--context " + context.Shown() +
                                 ": the search starts below a path whose names have no kind "
                                 "but the last");
  const NCKey contextKey = MakeKey("find", context.Dotted(), context.Kind());
  const NCKey patternKey = MakeKey("find", pattern, kind);

  Session session(inv, false);
  Items found;
  // Nothing found is a result of 0 without an error code; an error code
  // after any result, 1 included, is a failure (a search that broke off
  // must not pass for a complete one).
  NS_FindNSItems(session.handle(), &contextKey, &patternKey, &found.items, &found.count);
  uint32_t code = NS_OK;
  NS_GetLastError(session.handle(), &code, nullptr, 0);
  CosNaming::NamingContext_var root = session.Root();
  bool fixedPartMissing = false;
  if (code == NS_ERR_NOT_FOUND) {
    // Not found: the context (an error that names it) or the pattern's
    // fixed part (nothing matched).
    Target exact = context;
    exact.exactKinds = true;
    try {
      ResolveTarget(root, exact);
    } catch (const Failure& f) {
      throw Failure(f.code(), "find " + pattern + ": the context " + f.what());
    }
    fixedPartMissing = true;
  } else if (code != NS_OK) {
    throw LastErrorOf(session.handle(), "find " + pattern);
  }

  Json matches = Json::array();
  Table table;
  bool anyKind = false;
  for (uint32_t i = 0; i < found.count; ++i) anyKind = anyKind || found.items[i].kind[0] != 0;
  std::vector<std::string> header = {"NAME", "PATH"};
  if (anyKind) header.push_back("KIND");
  header.push_back("TYPE");
  if (check) header.push_back("ALIVE");
  if (withIor) header.push_back("IOR");
  table.Add(header);
  // The full names: the search's context, then each result's names.
  Resolved contextNames;
  CosNaming::NamingContext_var start;
  if (found.count > 0) {
    Target exact = context;
    exact.exactKinds = true;
    contextNames = ResolveTarget(root, exact);
    start = CosNaming::NamingContext::_narrow(contextNames.object);
    if (CORBA::is_nil(start))
      throw Failure(NS_ERR_CANNOT_PROCEED, context.Shown() + ": no context");
  }
  NameFinder finder(start);
  for (uint32_t i = 0; i < found.count; ++i) {
    const Naming_Context_Info& item = found.items[i];
    const std::string path = ToUtf8(item.id, MAX_NCKEY_ID_LENGTH);
    const std::string itemKind = ToUtf8(item.kind, MAX_NCKEY_KIND_LENGTH);
    std::vector<NameText> names = contextNames.names;
    const std::vector<NameText> below = finder.Find(path, itemKind, item.isContext, item.object);
    names.insert(names.end(), below.begin(), below.end());
    const std::string fullName = below.empty() ? std::string() : StandardName(names);
    Json match = {{"path", path},
                  {"kind", itemKind},
                  {"fullName", fullName},
                  {"type", item.isContext ? "context" : "object"}};
    std::vector<std::string> row = {fullName.empty() ? "?" : fullName, path};
    if (anyKind) row.push_back(itemKind);
    row.push_back(match["type"]);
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
  std::string noMatch;
  if (found.count == 0) {
    noMatch = "no match for " + pattern + " (kind " + kind + ")";
    if (!context.names.empty()) noMatch += " below " + context.Shown();
    noMatch += NoMatchHint(pattern, fixedPartMissing);
  }
  if (inv.json) {
    Json document = {
        {"context", context.Dotted()}, {"pattern", pattern}, {"kind", kind}, {"matches", matches}};
    if (!noMatch.empty()) document["noMatch"] = noMatch;
    PrintJson(document);
  } else if (found.count > 0) {
    table.Print();
  }
  if (found.count == 0) throw Unsuccessful(noMatch, inv.json);
  return 0;
}

}  // namespace nsctl
