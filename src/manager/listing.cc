// Exact lookup and listing: the object bound at a path, and the bindings
// directly in a context, fetched a batch at a time.
#include "call_budget.h"
#include "remote.h"
#include "trace.h"

namespace {

// Bindings asked for per remote call of a listing.
constexpr CORBA::ULong kListBatch = 10;

}  // namespace

Status CNSClientManager::CallResolve(const NamePath& path, CORBA::Object_var& result) {
  CallBudget budget(m_settings.callTimeoutMs);
  if (!Enter()) return LockTimeout(m_settings.callTimeoutMs);
  Status status = Resolve(path, result);
  if (RetryAfter(status)) status = Resolve(path, result);
  m_mutex.unlock();
  if (!status.ok()) result = CORBA::Object::_nil();
  return status;
}

Status CNSClientManager::CallList(const NamePath& context, ResultList& results) {
  CallBudget budget(m_settings.callTimeoutMs);
  if (!Enter()) return LockTimeout(m_settings.callTimeoutMs);
  Status status = ListOnce(context, results);
  if (RetryAfter(status)) status = ListOnce(context, results);
  m_mutex.unlock();
  if (!status.ok()) results.clear();
  return status;
}

Status CNSClientManager::ListOnce(const NamePath& context, ResultList& results) {
  results.clear();
  CORBA::Object_var start;
  const Status resolved = Resolve(context, start);
  if (!resolved.ok()) return resolved;
  static const char* const kFunction = "CNSClientManager::ListOnce()";
  const char* step = "list the context";
  CosNaming::BindingIterator_var iterator;
  const Status status = Guarded(kFunction, step, [&]() REQUIRES(m_mutex) {
    // Each remote call of a listing gets the whole call timeout.
    WalkScope walk;
    CosNaming::NamingContext_var asContext = NarrowContext(start, Origin::kThroughRoot);
    // An object, not a context: nothing to list.
    if (CORBA::is_nil(asContext)) return Status::Refused(NS_ERR_CANNOT_PROCEED);
    for (;;) {
      CosNaming::BindingList_var batch;
      const Status listed = List_Next_N_Children(CORBA::Object::_duplicate(asContext.in()),
                                                 kListBatch, batch, iterator);
      if (!listed.ok()) return listed;
      for (CORBA::ULong i = 0; i < batch->length(); ++i) {
        results.emplace_back();
        FillNamingContextInfo(results.back(), ListedName(batch[i]),
                              batch[i].binding_type == CosNaming::ncontext, CORBA::Object::_nil());
      }
      // The first call gives no iterator when everything fitted; next_n
      // gives an empty batch once nothing is left.
      if (CORBA::is_nil(iterator) || batch->length() == 0) break;
    }
    DestroyIterator(iterator);
    return Status();
  });
  if (!status.ok()) results.clear();
  return status;
}

Status CNSClientManager::List_Next_N_Children(CORBA::Object_ptr context, CORBA::ULong count,
                                              CosNaming::BindingList_var& list,
                                              CosNaming::BindingIterator_var& iterator) {
  static const char* const kFunction = "CNSClientManager::List_Next_N_Children()";
  CORBA::Object_var owned = context;
  const char* step = "narrow naming context";
  return Guarded(kFunction, step, [&]() REQUIRES(m_mutex) {
    if (CORBA::is_nil(context)) throw CosNaming::NamingContext::CannotProceed();
    CosNaming::NamingContext_var asContext = NarrowContext(context, Origin::kThroughRoot);
    if (!CORBA::is_nil(iterator)) {
      step = "get next n bindings";
      CosNaming::BindingIterator_ptr it = iterator.in();
      Remote(it, Origin::kThroughRoot, [&] { it->next_n(count, list.out()); });
    } else if (!CORBA::is_nil(asContext)) {
      step = "list bindings";
      Remote(asContext.in(), Origin::kThroughRoot,
             [&] { asContext->list(count, list.out(), iterator.out()); });
      ApplyTimeout(iterator);
    }
    if (list.operator->() == nullptr) list = new CosNaming::BindingList;
    return Status();
  });
}
