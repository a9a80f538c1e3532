// The two-pass wildcard search. The first pass resolves the literal part
// of a pattern and lists one context to match its last name; the second
// walks whole subtrees below the first pass's matches and matches the
// complete pattern against full paths.
#include <memory>

#include "call_budget.h"
#include "manager.h"
#include "query.h"
#include "trace.h"

namespace {

constexpr CORBA::ULong kBatchSize = 10;
// Deepest descent of the second pass; deeper contexts are not walked, so
// that a search never exhausts the stack.
constexpr size_t kMaxSearchDepth = 256;

// Destroys a listing's iterator on the server when the listing ends, also
// when it ends early through an exception.
class IteratorGuard {
 public:
  explicit IteratorGuard(CosNaming::BindingIterator_var& it) : m_it(it) {}
  ~IteratorGuard() {
    if (CORBA::is_nil(m_it)) return;
    try {
      m_it->destroy();
    } catch (...) {
      // The server reaps iterators it can no longer reach.
    }
  }

 private:
  CosNaming::BindingIterator_var& m_it;
};

SWCharString WideOrQuestionMark(const char* narrow) {
  SWCharString wide;
  if (!wide.copyFrom(narrow ? narrow : "")) wide = SWCharString(u"?");
  return wide;
}

// The one-name path {id, kind} of a listed binding.
NamePath ListedName(const CosNaming::Binding& binding) {
  if (binding.binding_name.length() == 0) return NamePath();
  const CosNaming::NameComponent& first = binding.binding_name[0];
  return NamePath(WideOrQuestionMark(first.id), WideOrQuestionMark(first.kind));
}

void AppendResult(ResultList*& results, const NamePath& path, bool isContext,
                  CORBA::Object_ptr object) {
  if (results == nullptr) results = new ResultList;
  results->emplace_back();
  FillNamingContextInfo(results->back(), path, isContext, object);
}

CORBA::Object_ptr ResolveIn(CosNaming::NamingContext_ptr context, const NamePath& name) {
  CosNaming::Name cosName;
  ToCosNamingName(name, cosName);
  return context->resolve(cosName);
}

// Resolves a listed binding into `object`. False when it cannot be
// resolved: it is left out of the results. A lost connection is no such
// binding: it ends the walk.
bool ResolveListed(CosNaming::NamingContext_ptr context, const NamePath& name,
                   CORBA::Object_var& object) {
  try {
    object = ResolveIn(context, name);
    return true;
  } catch (const CORBA::TRANSIENT&) {
    throw;
  } catch (const CORBA::COMM_FAILURE&) {
    throw;
  } catch (...) {
    return false;
  }
}

// Ends a walk whose handle lost its connection (or is terminating): the
// rest of the walk would only wait for a server that is gone.
void ThrowLostConnection() { throw CORBA::COMM_FAILURE(0, CORBA::COMPLETED_NO); }

void ThrowCannotProceed() {
  throw CosNaming::NamingContext::CannotProceed(CosNaming::NamingContext::_nil(),
                                                CosNaming::Name());
}

}  // namespace

bool CNSClientManager::Search(CORBA::Object_ptr context, const NamePath& key,
                              ResultList*& results) {
  static const char* const kFunction = "CNSClientManager::Search()";
  CORBA::Object_var owned = context;
  ManagerLock lock(m_mutex);
  // Each remote call of a search gets the whole call timeout.
  WalkScope walk;
  ClearError();
  const char* step = "narrow naming context";
  Recorded(kFunction, step, [&] {
    if (CORBA::is_nil(context)) ThrowCannotProceed();
    if (key.isEmpty()) return;
    const size_t wildcard = key.id.find(u'%');
    if (wildcard == SWCharString::npos) {
      FirstPassSearch(CORBA::Object::_duplicate(context), key, results);
      return;
    }
    const NamePath prefix(key.id.left(wildcard + 1), key.kind);
    ResultList* starts = nullptr;
    const bool found = FirstPassSearch(CORBA::Object::_duplicate(context), prefix, starts);
    std::unique_ptr<ResultList> startsOwner(starts);
    if (!found || !starts) return;
    for (const Naming_Context_Info& start : *starts) {
      if (CORBA::is_nil(start.object)) continue;
      if (ShouldStopWalk()) ThrowLostConnection();
      SecondPassSearch(CORBA::Object::_duplicate(start.object), NamePath(start.id, start.kind), key,
                       results);
    }
  });
  return GetLastErrorCode() == NS_OK;
}

bool CNSClientManager::FirstPassSearch(CORBA::Object_ptr context, const NamePath& key,
                                       ResultList*& results) {
  static const char* const kFunction = "CNSClientManager::FirstPassSearch()";
  CORBA::Object_var owned = context;
  ManagerLock lock(m_mutex);
  ClearError();
  const char* step = "narrow naming context";
  Recorded(kFunction, step, [&] {
    if (CORBA::is_nil(context)) ThrowCannotProceed();
    step = "find exact matches";
    const size_t n = key.nameCount();
    const NamePath last = n == 0 ? NamePath(SWCharString(), key.kind) : GetComponent(key, n - 1);
    const bool wildcard = last.id.findNoCase(u"%") != SWCharString::npos ||
                          last.kind.findNoCase(u"%") != SWCharString::npos;
    const NamePath parentPath =
        wildcard ? GetComponentRange(key, 0, static_cast<long>(n) - 1) : key;
    CORBA::Object_var parent = Resolve(CORBA::Object::_duplicate(context), parentPath);
    if (CORBA::is_nil(parent)) {
      if (GetLastErrorCode() == NS_OK) ThrowCannotProceed();
      return;
    }
    if (!wildcard) {
      AppendResult(results, key, key.kind.isEmpty(), parent);
      return;
    }
    CosNaming::NamingContext_var parentContext = NarrowContext(parent);
    if (CORBA::is_nil(parentContext)) ThrowCannotProceed();
    step = "find last wildcard match";
    SQueryString idPattern(last.id), kindPattern(last.kind);
    CosNaming::BindingList_var batch;
    CosNaming::BindingIterator_var it;
    IteratorGuard guard(it);
    parentContext->list(kBatchSize, batch.out(), it.out());
    Bound(it);
    for (;;) {
      for (CORBA::ULong i = 0; i < batch->length(); ++i) {
        const CosNaming::Binding& binding = batch[i];
        const NamePath name = ListedName(binding);
        const bool isContext = binding.binding_type == CosNaming::ncontext;
        if (!idPattern.like(name.id) || (!isContext && !kindPattern.like(name.kind))) continue;
        if (ShouldStopWalk()) ThrowLostConnection();
        CORBA::Object_var object;
        if (!ResolveListed(parentContext, name, object)) continue;
        const NamePath path = Joined(parentPath, name);
        AppendResult(results, path, isContext, object);
      }
      if (CORBA::is_nil(it) || !it->next_n(kBatchSize, batch.out())) break;
    }
  });
  return GetLastErrorCode() == NS_OK;
}

bool CNSClientManager::SecondPassSearch(CORBA::Object_ptr context, const NamePath& basePath,
                                        const NamePath& key, ResultList*& results) {
  static const char* const kFunction = "CNSClientManager::SecondPassSearch()";
  CORBA::Object_var owned = context;
  ManagerLock lock(m_mutex);
  ClearError();
  const char* const step = "narrow naming context";
  Recorded(kFunction, step, [&] {
    if (CORBA::is_nil(context)) ThrowCannotProceed();
    CosNaming::NamingContext_var nc = NarrowContext(context);
    if (CORBA::is_nil(nc)) return;
    SIArray<CORBA::Object_ptr> descent;
    SecondPassWalk(nc, basePath, key, results, descent);
  });
  return GetLastErrorCode() == NS_OK;
}

// Walks one context of the second pass. `descent` holds the contexts above
// it on the current descent: a context met again there is a cycle in the
// naming graph and is not walked a second time. A remote failure ends the
// walk at every level (the exception reaches SecondPassSearch's handler);
// what was found until then stays in `results`.
void CNSClientManager::SecondPassWalk(CosNaming::NamingContext_ptr context,
                                      const NamePath& basePath, const NamePath& key,
                                      ResultList*& results, SIArray<CORBA::Object_ptr>& descent) {
  for (CORBA::Object_ptr ancestor : descent) {
    if (context->_is_equivalent(ancestor)) {
      STRACE(1, NSCLIENT_SRC, "CNSClientManager::SecondPassSearch(): skipping a cycle at %1",
             basePath.id);
      return;
    }
  }
  if (descent.size() >= kMaxSearchDepth) {
    STRACE(1, NSCLIENT_SRC, "CNSClientManager::SecondPassSearch(): depth limit reached at %1",
           basePath.id);
    return;
  }
  descent.push_back(context);
  SQueryString idPattern(key.id), kindPattern(key.kind);
  CosNaming::BindingList_var batch;
  CosNaming::BindingIterator_var it;
  IteratorGuard guard(it);
  context->list(kBatchSize, batch.out(), it.out());
  Bound(it);
  for (;;) {
    for (CORBA::ULong i = 0; i < batch->length(); ++i) {
      if (ShouldStopWalk()) ThrowLostConnection();
      const CosNaming::Binding& binding = batch[i];
      const NamePath name = ListedName(binding);
      const NamePath path = Joined(basePath, name);
      const bool isContext = binding.binding_type == CosNaming::ncontext;
      // An object that cannot match is not resolved: the outcome is the
      // same and it saves a remote call per binding.
      if (!isContext && !(idPattern.like(path.id) && kindPattern.like(path.kind))) continue;
      CORBA::Object_var object;
      if (!ResolveListed(context, name, object)) continue;
      if (CORBA::is_nil(object)) continue;
      if (isContext) {
        CosNaming::NamingContext_var child = NarrowContext(object);
        if (CORBA::is_nil(child)) continue;
        SecondPassWalk(child, path, key, results, descent);
      } else {
        AppendResult(results, path, false, object);
      }
    }
    if (CORBA::is_nil(it) || !it->next_n(kBatchSize, batch.out())) break;
  }
  descent.pop_back();
}
