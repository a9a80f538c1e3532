// Listing contexts, resolving paths, finding full names and the objects
// registered below a path, through the standard CosNaming interface.
#include "naming.h"

#include <algorithm>
#include <cstring>

#include "dotted_path.h"
#include "errors.h"
#include "text.h"

namespace nsctl {

namespace {

// Bindings fetched per call: the first batch comes from list() and every further batch from the
// iterator's next_n(), 100 at a time.
constexpr CORBA::ULong kBatch = 100;

// Accepts 1 to 9 decimal digits and nothing else, so an empty text, a sign or a space fails. Nine
// digits stay below 1,000,000,000, so std::stol in RegisteredObjects cannot overflow even a 32-bit
// long.
bool IsNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A one-component Name built from a component taken from a listing, so resolve and unbind get the
// server's own id and kind.
CosNaming::Name OneName(const CosNaming::NameComponent& component) {
  CosNaming::Name name;
  name.length(1);
  name[0] = component;
  return name;
}

// The listed entry a name of the path stands for; nullptr when none.
const Entry* Match(const std::vector<Entry>& entries, const NameText& want, bool anyKind) {
  // An entry with the same id and kind is returned at once. Otherwise, with anyKind, an entry that
  // shares only the id is returned when it is the only one. Example: want "a" with kind "" in a
  // listing of a.x and a.y gives two id matches and nullptr, while a listing of a.x alone gives
  // a.x.
  const Entry* byId = nullptr;
  size_t idMatches = 0;
  for (const Entry& e : entries) {
    const NameText text = TextOf(e.name);
    if (text.id != want.id) continue;
    if (text.kind == want.kind) return &e;
    ++idMatches;
    byId = &e;
  }
  return anyKind && idMatches == 1 ? byId : nullptr;
}

// The full names of the bindings of `id` in a listing below `prefix`.
std::string BoundKinds(const std::vector<Entry>& entries, std::vector<NameText> prefix,
                       const std::string& id) {
  // `prefix` is taken by value, so the push and pop per binding never reach the caller's names.
  // The result is empty when nothing is bound under `id`, and that is how the caller knows to
  // leave out the hint.
  std::string kinds;
  for (const Entry& e : entries) {
    const NameText text = TextOf(e.name);
    if (text.id != id) continue;
    prefix.push_back(text);
    kinds += (kinds.empty() ? "" : ", ") + StandardName(prefix);
    prefix.pop_back();
  }
  return kinds;
}

}  // namespace

// Only the first component of each binding name is kept, and bindings with an empty name are
// skipped. The sort at the end makes the order independent of the server's.
std::vector<Entry> ListContext(CosNaming::NamingContext_ptr context) {
  std::vector<Entry> entries;
  CosNaming::BindingList_var batch;
  CosNaming::BindingIterator_var it;
  // Called outside the try: when list() throws, no iterator exists yet to destroy.
  context->list(kBatch, batch.out(), it.out());
  try {
    for (;;) {
      for (CORBA::ULong i = 0; i < batch->length(); ++i) {
        const CosNaming::Binding& b = batch[i];
        if (b.binding_name.length() == 0) continue;
        Entry e;
        e.name = b.binding_name[0];
        e.isContext = b.binding_type == CosNaming::ncontext;
        entries.push_back(e);
      }
      // A nil iterator means the first batch already held every binding. next_n() returning false
      // means the iterator is exhausted.
      if (CORBA::is_nil(it) || !it->next_n(kBatch, batch.out())) break;
    }
  } catch (...) {
    // On any failure the iterator is destroyed before the original exception is rethrown. A
    // failure of destroy() itself is swallowed so that it cannot replace the original exception.
    if (!CORBA::is_nil(it)) {
      try {
        it->destroy();
      } catch (...) {
        // The server reaps iterators it can no longer reach.
      }
    }
    throw;
  }
  if (!CORBA::is_nil(it)) {
    try {
      it->destroy();
    } catch (...) {
      // As above.
    }
  }
  // Compares raw bytes with strcmp, by id first and by kind only when the ids are equal.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int byId = std::strcmp(a.name.id.in(), b.name.id.in());
    return byId != 0 ? byId < 0 : std::strcmp(a.name.kind.in(), b.name.kind.in()) < 0;
  });
  return entries;
}

// An empty target resolves to the root itself, as a context with no names. Each step lists the
// current context, picks the entry with Match and resolves that listed component, so the bytes the
// server stored are what get resolved.
Resolved ResolveTarget(CosNaming::NamingContext_ptr root, const Target& target) {
  const std::string shown = target.Shown();
  Resolved result;
  result.object = CORBA::Object::_duplicate(root);
  result.isContext = true;
  try {
    CosNaming::NamingContext_var current = CosNaming::NamingContext::_duplicate(root);
    for (size_t i = 0; i < target.names.size(); ++i) {
      const bool last = i + 1 == target.names.size();
      // `current` becomes nil when the previous name was bound as an object or did not narrow to a
      // context, so nothing can be bound below it.
      if (CORBA::is_nil(current)) throw Failure(NS_ERR_NOT_FOUND, shown + ": not bound");
      const std::vector<Entry> entries = ListContext(current);
      const Entry* entry =
          Match(entries, target.names[i], !target.stringified && !target.exactKinds && !last);
      if (entry == nullptr) {
        std::string text = shown + ": not bound";
        // result.names holds the names matched so far, so the hint gives the full standard names
        // of the bindings of this id at this level.
        const std::string kinds = BoundKinds(entries, result.names, target.names[i].id);
        if (!kinds.empty())
          text += "; bound there: " + kinds +
                  " (give the kind with --kind, or the standard name with every kind)";
        throw Failure(NS_ERR_NOT_FOUND, text);
      }
      result.names.push_back(TextOf(entry->name));
      result.isContext = entry->isContext;
      // Resolved on the last name too, because the reference bound there is the result.
      result.object = current->resolve(OneName(entry->name));
      // The last object is not narrowed: a target may be any object, and isContext already records
      // what kind of binding it is.
      if (!last)
        current = entry->isContext ? CosNaming::NamingContext::_narrow(result.object)
                                   : CosNaming::NamingContext::_nil();
    }
  } catch (const CosNaming::NamingContext::NotFound&) {
    // NotFound here means the binding vanished between the listing and resolve(), so it is
    // reported like a name that was never listed.
    throw Failure(NS_ERR_NOT_FOUND, shown + ": not bound");
  } catch (const CORBA::Exception& e) {
    throw FromCorba(e, shown);
  }
  return result;
}

// Keyed by the standard name of the context's path, so each context is listed once per NameFinder,
// however many results pass through it. The returned reference stays valid because std::map nodes
// do not move on insert.
const std::vector<Entry>& NameFinder::Listing(CosNaming::NamingContext_ptr context,
                                              const std::string& key) {
  auto it = m_listings.find(key);
  if (it == m_listings.end()) it = m_listings.emplace(key, ListContext(context)).first;
  return it->second;
}

// A nil narrow result is cached too, so a binding that is no context is resolved only once. The
// result is a new reference that the caller must release; Walk's _var does that.
CosNaming::NamingContext_ptr NameFinder::SubContext(CosNaming::NamingContext_ptr context,
                                                    const CosNaming::NameComponent& name,
                                                    const std::string& key) {
  // Cache lookup: resolve() and _narrow run only on the first request for this key.
  auto it = m_contexts.find(key);
  if (it == m_contexts.end()) {
    CORBA::Object_var object = context->resolve(OneName(name));
    it = m_contexts.emplace(key, CosNaming::NamingContext::_narrow(object)).first;
  }
  return CosNaming::NamingContext::_duplicate(it->second.in());
}

// Depth-first search. Each level follows every context binding whose id equals ids[i], whatever
// its kind, and on the last id keeps only bindings with that kind and that context-ness. `names`
// is pushed and popped around each entry, so on return it is as the caller gave it.
void NameFinder::Walk(CosNaming::NamingContext_ptr context, const std::vector<std::string>& ids,
                      size_t i, const std::string& kind, bool isContext,
                      std::vector<NameText>& names,
                      std::vector<std::pair<std::vector<NameText>, CORBA::Object_var>>& found) {
  const bool last = i + 1 == ids.size();
  // The key of a level is the standard name of the path walked so far; the starting context has
  // the empty path.
  for (const Entry& e : Listing(context, StandardName(names))) {
    const NameText text = TextOf(e.name);
    if (text.id != ids[i]) continue;
    // The last name must match in kind and context-ness; an earlier name only has to be a context.
    if (last && (text.kind != kind || e.isContext != isContext)) continue;
    if (!last && !e.isContext) continue;
    try {
      names.push_back(text);
      if (last) {
        // Each match is stored with its resolved reference, which Find compares when there are
        // several.
        found.emplace_back(names, context->resolve(OneName(e.name)));
      } else {
        CosNaming::NamingContext_var sub = SubContext(context, e.name, StandardName(names));
        if (!CORBA::is_nil(sub)) Walk(sub, ids, i + 1, kind, isContext, names, found);
      }
      names.pop_back();
    } catch (const CORBA::Exception&) {
      // Gone since it was listed, or elsewhere and not reachable: not this one.
      names.pop_back();
    }
  }
}

// Dotted ids are unescaped before matching, because listed ids carry no escapes.
std::vector<NameText> NameFinder::Find(const std::string& dotted, const std::string& kind,
                                       bool isContext, CORBA::Object_ptr object) {
  std::vector<std::string> ids;
  for (const std::string& written : DottedPath::Split(dotted))
    ids.push_back(DottedPath::Unescape(std::string_view(written)));
  if (ids.empty()) return {};
  std::vector<NameText> names;
  std::vector<std::pair<std::vector<NameText>, CORBA::Object_var>> found;
  Walk(m_start, ids, 0, kind, isContext, names, found);
  // A single match is returned without comparing references.
  if (found.size() == 1) return found[0].first;
  // Several bindings of that path (kinds differ on the way): the one that
  // holds the object found (compared by reference, no call).
  for (auto& candidate : found)
    if (!CORBA::is_nil(object) && candidate.second->_is_equivalent(object)) return candidate.first;
  return {};
}

// The scan goes two levels down. Context bindings with an empty kind and an id of 1 to 9 digits
// count as process contexts, and every non-context binding inside one is a registration. Example:
// a context "1234" holding one object gives one Registration with pid 1234.
std::vector<Registration> RegisteredObjects(CosNaming::NamingContext_ptr context) {
  std::vector<Registration> found;
  for (const Entry& pidEntry : ListContext(context)) {
    const NameText pidText = TextOf(pidEntry.name);
    if (!pidEntry.isContext || !IsNumber(pidText.id) || !pidText.kind.empty()) continue;
    CORBA::Object_var pidObject = context->resolve(OneName(pidEntry.name));
    CosNaming::NamingContext_var pidContext = CosNaming::NamingContext::_narrow(pidObject);
    // A binding listed as a context that does not narrow to one is skipped.
    if (CORBA::is_nil(pidContext)) continue;
    for (const Entry& nodeEntry : ListContext(pidContext)) {
      if (nodeEntry.isContext) continue;
      Registration r;
      r.pid = std::stol(pidText.id);
      r.pidName = pidText;
      r.node = TextOf(nodeEntry.name);
      r.object = pidContext->resolve(OneName(nodeEntry.name));
      found.push_back(std::move(r));
    }
  }
  return found;
}

// The parent is resolved with exact names (stringified), then listed, and the entry whose text
// equals the last name is unbound by its listed component.
void UnbindNames(CosNaming::NamingContext_ptr root, const std::vector<NameText>& names) {
  Target target;
  target.names = names;
  target.stringified = true;
  // The parent of an empty path does not exist, so this is checked before popping the last name.
  if (names.empty()) throw Failure(NS_ERR_INVALID_NAME, "the root cannot be unbound");
  Target parentTarget = target;
  parentTarget.names.pop_back();
  // For a one-name path the parent target is empty and resolves to the root.
  Resolved parent = ResolveTarget(root, parentTarget);
  CosNaming::NamingContext_var context;
  try {
    context = CosNaming::NamingContext::_narrow(parent.object);
  } catch (const CORBA::Exception& e) {
    throw FromCorba(e, target.Shown());
  }
  if (CORBA::is_nil(context)) throw Failure(NS_ERR_CANNOT_PROCEED, target.Shown() + ": no context");
  // By the name the server lists, so a name of another code set matches.
  for (const Entry& e : ListContext(context)) {
    // Only the first equal entry is unbound; the function returns right after.
    if (!(TextOf(e.name) == names.back())) continue;
    try {
      context->unbind(OneName(e.name));
    } catch (const CORBA::Exception& ex) {
      throw FromCorba(ex, "unregister " + target.Shown());
    }
    return;
  }
  // Reached when no listed entry's text equals the last name.
  throw Failure(NS_ERR_NOT_FOUND, target.Shown() + ": not bound");
}

}  // namespace nsctl
