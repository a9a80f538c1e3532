// list: the naming tree below a path as the name server holds it, drawn
// as a tree with contexts and objects marked. A context met again on the
// same descent (a cycle) is not walked twice; descents stop at 256 levels
// or at --depth.

#include "commands.h"
#include "decimal.h"
#include "errors.h"
#include "naming.h"
#include "output.h"
#include "paths.h"
#include "session.h"
#include "target.h"
#include "text.h"

namespace nsctl {

namespace {

// Lists the naming tree below a path. The target is resolved from the root, and when it is a
// context, Walker builds a JSON tree of its bindings depth first. That tree is printed as is with
// --json, or drawn by Draw as an indented table. Walker keeps the contexts of the current descent
// on a stack and the names of the current entry in a vector, pushing and popping both around each
// level so full names and cycle checks match the path being walked. kMaxDepth caps every descent,
// --depth included.
constexpr long kMaxDepth = 256;

struct Walker {
  long maxDepth;
  // Contexts from the listed path down to the current one. A context equivalent to any of them is
  // marked as a cycle and not listed again.
  std::vector<CosNaming::NamingContext_ptr> descent;  // not owned

  // Fills node["children"] with the bindings of `context`; `depth` is the
  // level of those bindings below the listed path.
  void Walk(CosNaming::NamingContext_ptr context, Json& node, long depth,
            std::vector<NameText>& names) {
    for (CosNaming::NamingContext_ptr ancestor : descent) {
      if (context->_is_equivalent(ancestor)) {
        node["cycle"] = true;
        return;
      }
    }
    // depth starts at 1, so --depth 0 lists nothing below the path.
    if (depth > maxDepth) return;
    descent.push_back(context);
    Json children = Json::array();
    for (const Entry& e : ListContext(context)) {
      names.push_back(TextOf(e.name));
      Json child = {{"name", ComponentText(e.name)},
                    {"fullName", StandardName(names)},
                    {"id", WireText(e.name.id)},
                    {"kind", WireText(e.name.kind)},
                    {"type", e.isContext ? "context" : "object"}};
      // Sub-contexts at the last allowed level are shown but not entered, so --depth 1 lists only
      // the direct bindings. A binding that narrows to nil stays a leaf without children.
      if (e.isContext && depth < maxDepth) {
        try {
          CosNaming::Name name;
          name.length(1);
          name[0] = e.name;
          // Resolved by its single component relative to the current context, not by its full name
          // from the root.
          CORBA::Object_var object = context->resolve(name);
          CosNaming::NamingContext_var sub = CosNaming::NamingContext::_narrow(object);
          if (!CORBA::is_nil(sub)) Walk(sub, child, depth + 1, names);
        } catch (const CORBA::Exception& ex) {
          // A context elsewhere that cannot be reached: shown, not walked.
          child["error"] = ex._name();
        }
      }
      children.push_back(child);
      names.pop_back();
    }
    node["children"] = children;
    descent.pop_back();
  }
};

// Draws each child as one row, then its own children with a longer prefix. For children a and b, a
// gets '|-- ' and its subtree '|   ', while b, the last, gets '`-- ' and '    ', so no line runs
// past the last child. A node without children, such as a cycle, draws nothing below itself.
void Draw(const Json& node, const std::string& prefix, Table& table) {
  if (!node.contains("children")) return;
  const Json& children = node["children"];
  for (size_t i = 0; i < children.size(); ++i) {
    const Json& child = children[i];
    const bool last = i + 1 == children.size();
    const bool isContext = child["type"] == "context";
    std::string mark = child["type"];
    if (child.contains("cycle")) mark += " (cycle, not walked again)";
    if (child.contains("error"))
      mark += " (not reachable: " + child["error"].get<std::string>() + ")";
    table.Add({prefix + (last ? "`-- " : "|-- ") + child["name"].get<std::string>() +
                   (isContext ? "/" : ""),
               mark, child["fullName"].get<std::string>()});
    Draw(child, prefix + (last ? "    " : "|   "), table);
  }
}

long ParseDepth(const Invocation& inv) {
  if (!inv.Has("depth")) return kMaxDepth;
  const std::string text = inv.Value("depth");
  long depth = 0;
  if (!ParseDecimal(text, depth) || depth < 0)
    throw UsageError("list", "--depth needs a number of levels (0 or more), not '" + text + "'");
  // Larger values are clamped, so --depth 1000 walks 256 levels.
  return depth < kMaxDepth ? depth : kMaxDepth;
}

}  // namespace

int RunList(Invocation& inv) {
  const Target target =
      ParseTarget("list", inv.args.empty() ? "" : inv.args[0], inv.Value("kind"), inv.Has("kind"));
  const std::string path = target.Dotted(), kind = target.Kind();
  const long depth = ParseDepth(inv);
  MakeKey("list", path, kind);  // the same limits as the library's records
  Session session(inv, false);
  CosNaming::NamingContext_var root = session.Root();
  Resolved resolved = ResolveTarget(root, target);

  Json tree = {{"path", path},
               {"kind", kind},
               {"fullName", resolved.Standard()},
               {"type", resolved.isContext ? "context" : "object"}};
  if (resolved.isContext) {
    try {
      CosNaming::NamingContext_var context = CosNaming::NamingContext::_narrow(resolved.object);
      if (CORBA::is_nil(context))
        throw Failure(NS_ERR_CANNOT_PROCEED, path + ": no naming context");
      Walker walker{depth, {}};
      std::vector<NameText> names = resolved.names;
      walker.Walk(context, tree, 1, names);
    } catch (const CORBA::Exception& e) {
      throw FromCorba(e, "list " + (path.empty() ? std::string("(root)") : target.Shown()));
    }
  }
  if (inv.json) {
    PrintJson(tree);
    return 0;
  }
  Table table;
  const std::string title = path.empty() ? "(root)" : resolved.Standard();
  table.Add({title + (resolved.isContext ? "/" : ""), tree["type"], resolved.Standard()});
  Draw(tree, "", table);
  table.Print();
  return 0;
}

}  // namespace nsctl
