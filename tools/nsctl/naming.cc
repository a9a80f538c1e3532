// Listing contexts, resolving paths and finding the objects registered
// below a path, through the standard CosNaming interface.
#include "naming.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "errors.h"
#include "paths.h"
#include "text.h"

namespace nsctl {

namespace {

constexpr CORBA::ULong kBatch = 100;

bool IsNumber(const char* text) {
  if (text == nullptr || *text == '\0') return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

// The listed binding whose id and kind read as `id` and `kind`.
std::optional<Entry> FindListed(CosNaming::NamingContext_ptr context, const std::string& id,
                                const std::string& kind) {
  for (Entry& e : ListContext(context)) {
    if (WireText(e.name.id) == id && WireText(e.name.kind) == kind) return std::move(e);
  }
  return std::nullopt;
}

// Walks `names` (no kinds) from `context` through the listings; throws
// NotFound at the first name that is not bound.
CORBA::Object_ptr ResolveByListing(CosNaming::NamingContext_ptr context,
                                   const std::vector<std::string>& names) {
  CosNaming::NamingContext_var current = CosNaming::NamingContext::_duplicate(context);
  CORBA::Object_var object;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::optional<Entry> entry = FindListed(current, names[i], "");
    CosNaming::Name rest;
    rest.length(static_cast<CORBA::ULong>(names.size() - i));
    if (!entry)
      throw CosNaming::NamingContext::NotFound(CosNaming::NamingContext::missing_node, rest);
    CosNaming::Name name;
    name.length(1);
    name[0] = entry->name;
    object = current->resolve(name);
    if (i + 1 < names.size()) {
      current = CosNaming::NamingContext::_narrow(object);
      if (CORBA::is_nil(current))
        throw CosNaming::NamingContext::NotFound(CosNaming::NamingContext::not_context, rest);
    }
  }
  return object._retn();
}

}  // namespace

std::vector<Entry> ListContext(CosNaming::NamingContext_ptr context) {
  std::vector<Entry> entries;
  CosNaming::BindingList_var batch;
  CosNaming::BindingIterator_var it;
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
      if (CORBA::is_nil(it) || !it->next_n(kBatch, batch.out())) break;
    }
  } catch (...) {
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
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int byId = std::strcmp(a.name.id.in(), b.name.id.in());
    return byId != 0 ? byId < 0 : std::strcmp(a.name.kind.in(), b.name.kind.in()) < 0;
  });
  return entries;
}

Resolved ResolvePath(CosNaming::NamingContext_ptr root, const std::string& path,
                     const std::string& kind) {
  const std::string shown = kind.empty() ? path : path + " (kind " + kind + ")";
  Resolved result;
  if (path.empty()) {
    result.object = CORBA::Object::_duplicate(root);
    result.isContext = true;
    return result;
  }
  try {
    // The parent through its UTF-8 name when the server holds it so, else
    // name by name through the listings (a name another client wrote in
    // another code set matches by its text, not by its bytes).
    CosNaming::NamingContext_var parent = CosNaming::NamingContext::_duplicate(root);
    const std::string parentPath = ParentPath(path);
    if (!parentPath.empty()) {
      CORBA::Object_var object;
      try {
        object = root->resolve(ToCosName(parentPath, ""));
      } catch (const CosNaming::NamingContext::NotFound&) {
        object = ResolveByListing(root, SplitPath(parentPath));
      }
      parent = CosNaming::NamingContext::_narrow(object);
      if (CORBA::is_nil(parent)) throw Failure(NS_ERR_NOT_FOUND, shown + ": not bound");
    }
    // The binding type comes from the parent's listing: narrowing the
    // object itself could call a server that is gone. The binding is
    // resolved by the name the server listed.
    const std::optional<Entry> entry = FindListed(parent, LastName(path), kind);
    if (!entry) throw Failure(NS_ERR_NOT_FOUND, shown + ": not bound");
    result.isContext = entry->isContext;
    CosNaming::Name name;
    name.length(1);
    name[0] = entry->name;
    result.object = parent->resolve(name);
  } catch (const CosNaming::NamingContext::NotFound&) {
    throw Failure(NS_ERR_NOT_FOUND, shown + ": not bound");
  } catch (const CORBA::Exception& e) {
    throw FromCorba(e, shown);
  }
  return result;
}

std::vector<Registration> RegisteredObjects(CosNaming::NamingContext_ptr context) {
  std::vector<Registration> found;
  for (const Entry& pidEntry : ListContext(context)) {
    if (!pidEntry.isContext || !IsNumber(pidEntry.name.id) || pidEntry.name.kind.in()[0] != '\0')
      continue;
    CosNaming::Name pidName;
    pidName.length(1);
    pidName[0] = pidEntry.name;
    CORBA::Object_var pidObject = context->resolve(pidName);
    CosNaming::NamingContext_var pidContext = CosNaming::NamingContext::_narrow(pidObject);
    if (CORBA::is_nil(pidContext)) continue;
    for (const Entry& nodeEntry : ListContext(pidContext)) {
      if (nodeEntry.isContext) continue;
      CosNaming::Name nodeName;
      nodeName.length(1);
      nodeName[0] = nodeEntry.name;
      Registration r;
      r.pid = WireText(pidEntry.name.id);
      r.node = ComponentText(nodeEntry.name);
      r.object = pidContext->resolve(nodeName);
      found.push_back(std::move(r));
    }
  }
  return found;
}

}  // namespace nsctl
