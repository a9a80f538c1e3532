// The hand-written search walk of the search row.
#include "raw_walk.h"

namespace nsbench {

namespace {

// Bindings asked for per list and next_n call, so a context of 25 bindings takes one list and two
// next_n calls.
constexpr CORBA::ULong kBatch = 10;

// One component of id and kind, for resolving a listed binding in the context it was listed in.
CosNaming::Name OneName(const char* id, const char* kind) {
  CosNaming::Name name;
  name.length(1);
  name[0].id = id;
  name[0].kind = kind;
  return name;
}

// Calls `each` for every binding of `context`, batch by batch.
// Sets the walk's call timeout on `ref` (none for 0).
void Bound(CORBA::Object_ptr ref, uint32_t timeoutMs) {
  // list may hand back a nil iterator when the first batch holds every binding, so a nil reference
  // is skipped.
  if (timeoutMs != 0 && !CORBA::is_nil(ref)) omniORB::setClientCallTimeout(ref, timeoutMs);
}

// Passes every binding of the first list batch and then of each next_n batch to `each`; the
// iterator is destroyed once next_n returns false.
template <typename Each>
void ListAll(CosNaming::NamingContext_ptr context, uint32_t timeoutMs, Each&& each) {
  CosNaming::BindingList_var batch;
  CosNaming::BindingIterator_var it;
  context->list(kBatch, batch.out(), it.out());
  Bound(it, timeoutMs);
  for (;;) {
    for (CORBA::ULong i = 0; i < batch->length(); ++i) each(batch[i]);
    // A nil iterator means the first batch was the whole listing.
    if (CORBA::is_nil(it) || !it->next_n(kBatch, batch.out())) break;
  }
  if (!CORBA::is_nil(it)) it->destroy();
}

// Joined("", "A") gives "A" and Joined("A", "B") gives "A.B".
std::string Joined(const std::string& path, const char* id) {
  return path.empty() ? std::string(id) : path + "." + id;
}

void Walk(CosNaming::NamingContext_ptr context, const std::string& path, uint32_t timeoutMs,
          std::vector<RawFound>& out) {
  ListAll(context, timeoutMs, [&](const CosNaming::Binding& b) {
    const CosNaming::NameComponent& c = b.binding_name[0];
    // Every binding is resolved, contexts included, before its type decides between descending and
    // keeping the object.
    CORBA::Object_var object = context->resolve(OneName(c.id, c.kind));
    const std::string childPath = Joined(path, c.id);
    if (b.binding_type == CosNaming::ncontext) {
      Bound(object, timeoutMs);
      CosNaming::NamingContext_var child = CosNaming::NamingContext::_narrow(object);
      Bound(child, timeoutMs);
      if (!CORBA::is_nil(child)) Walk(child, childPath, timeoutMs, out);
    } else {
      // _retn hands the reference to RawFound, so the local Object_var does not release it.
      out.push_back(RawFound{childPath, c.kind.in(), object._retn()});
    }
  });
}

}  // namespace

// The bindings directly in the searched context are collected first with their ids as paths; only
// those that narrow to a context are walked, so an object bound directly in it does not appear in
// the result.
std::vector<RawFound> RawFindAll(CosNaming::NamingContext_ptr root, const std::string& context,
                                 uint32_t timeoutMs) {
  CORBA::Object_var start = root->resolve(OneName(context.c_str(), ""));
  Bound(start, timeoutMs);
  CosNaming::NamingContext_var nc = CosNaming::NamingContext::_narrow(start);
  Bound(nc, timeoutMs);
  std::vector<RawFound> starts;
  ListAll(nc, timeoutMs, [&](const CosNaming::Binding& b) {
    const CosNaming::NameComponent& c = b.binding_name[0];
    CORBA::Object_var object = nc->resolve(OneName(c.id, c.kind));
    starts.push_back(RawFound{c.id.in(), c.kind.in(), object._retn()});
  });
  std::vector<RawFound> found;
  for (const RawFound& s : starts) {
    Bound(s.object, timeoutMs);
    CosNaming::NamingContext_var child = CosNaming::NamingContext::_narrow(s.object);
    Bound(child, timeoutMs);
    if (!CORBA::is_nil(child)) Walk(child, s.path, timeoutMs, found);
  }
  return found;
}

}  // namespace nsbench
