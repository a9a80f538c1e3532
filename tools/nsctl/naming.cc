// Listing contexts, resolving paths and finding the objects registered
// below a path, through the standard CosNaming interface.
#include "naming.h"

#include <algorithm>
#include <cstring>

#include "errors.h"
#include "paths.h"

namespace nsctl {

namespace {

constexpr CORBA::ULong kBatch = 100;

bool IsNumber(const char* text) {
  if (text == nullptr || *text == '\0') return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

std::string Text(const char* s) { return s ? s : ""; }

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
    // The binding type comes from the parent's listing: narrowing the
    // object itself could call a server that is gone.
    CosNaming::NamingContext_var parent = CosNaming::NamingContext::_duplicate(root);
    const std::string parentPath = ParentPath(path);
    if (!parentPath.empty()) {
      CORBA::Object_var object = root->resolve(ToCosName(parentPath, ""));
      parent = CosNaming::NamingContext::_narrow(object);
      if (CORBA::is_nil(parent)) throw Failure(NS_ERR_NOT_FOUND, shown + ": not bound");
    }
    const std::string last = LastName(path);
    bool found = false;
    for (const Entry& e : ListContext(parent)) {
      if (last == Text(e.name.id) && kind == Text(e.name.kind)) {
        found = true;
        result.isContext = e.isContext;
      }
    }
    if (!found) throw Failure(NS_ERR_NOT_FOUND, shown + ": not bound");
    CosNaming::Name name;
    name.length(1);
    name[0].id = CORBA::string_dup(last.c_str());
    name[0].kind = CORBA::string_dup(kind.c_str());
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
      r.pid = Text(pidEntry.name.id);
      r.node = ComponentText(nodeEntry.name);
      r.object = pidContext->resolve(nodeName);
      found.push_back(std::move(r));
    }
  }
  return found;
}

}  // namespace nsctl
