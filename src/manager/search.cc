// The two-pass wildcard search. The first pass resolves the literal part
// of a pattern and lists one context to match its last name; the second
// walks whole subtrees below the first pass's matches and matches the
// complete pattern against full paths. Listed names enter result paths
// escaped, and listed bindings are resolved by the components the server
// listed.
#include "query.h"
#include "remote.h"
#include "trace.h"

namespace {

constexpr CORBA::ULong kBatchSize = 10;
// Deepest descent of the second pass; deeper contexts are not walked, so
// that a search never exhausts the stack.
constexpr size_t kMaxSearchDepth = 256;

// The object or context is gone since it was listed.
bool Gone(const Status& failure) { return failure.code() == NS_ERR_OBJECT_NOT_EXIST; }

void AppendResult(ResultList& results, const NamePath& path, bool isContext,
                  CORBA::Object_ptr object) {
  results.emplace_back();
  FillNamingContextInfo(results.back(), path, isContext, object);
}

}  // namespace

bool CNSClientManager::LeftOutOfSearch(const RemoteFailure& failure) {
  return Gone(failure.status) || !failure.nameServer;
}

void CNSClientManager::DestroyIterator(CosNaming::BindingIterator_var& it) {
  // Only a listing that ran to its end on a server still reached asks for
  // the destroy. After a failure, a loss or a stop the reference is only
  // released: the server reaps what it can no longer reach, and the call
  // does not wait once more for a server that does not answer.
  if (CORBA::is_nil(it) || !m_connected || StopRequested()) return;
  CosNaming::BindingIterator_ptr iterator = it.in();
  try {
    Remote(iterator, Origin::kThroughRoot, [&] { iterator->destroy(); });
  } catch (const RemoteFailure&) {
    // Judged by Remote; the listing itself is complete.
  }
}

Status CNSClientManager::Search(CosNaming::NamingContext_ptr context, const NamePath& key,
                                ResultList& results) {
  static const char* const kFunction = "CNSClientManager::Search()";
  const char* step = "narrow naming context";
  const Status status = Guarded(kFunction, step, [&]() REQUIRES(m_mutex) {
    if (key.isEmpty()) return Status();
    const size_t wildcard = key.id.find(u'%');
    if (wildcard == SWCharString::npos) return FirstPassSearch(context, key, results);
    const NamePath prefix(key.id.left(wildcard + 1), key.kind);
    ResultList starts;
    const Status found = FirstPassSearch(context, prefix, starts);
    if (!found.ok()) return found;
    for (const Naming_Context_Info& start : starts) {
      if (CORBA::is_nil(start.object)) continue;
      if (StopRequested()) return Status::Stopped();
      if (!m_connected) return NotConnected();
      CosNaming::NamingContext_var startContext;
      try {
        startContext = NarrowContext(start.object, Origin::kThroughRoot);
      } catch (const RemoteFailure& failure) {
        if (!LeftOutOfSearch(failure)) return failure.status;
        continue;
      }
      if (CORBA::is_nil(startContext)) continue;
      const Status walked =
          SecondPassSearch(startContext, NamePath(start.id, start.kind), key, results);
      if (!walked.ok()) return walked;
    }
    return Status();
  });
  // A search that failed part-way has no result.
  if (!status.ok()) results.clear();
  return status;
}

Status CNSClientManager::FirstPassSearch(CosNaming::NamingContext_ptr context, const NamePath& key,
                                         ResultList& results) {
  static const char* const kFunction = "CNSClientManager::FirstPassSearch()";
  const char* step = "find exact matches";
  return Guarded(kFunction, step, [&]() REQUIRES(m_mutex) {
    if (CORBA::is_nil(context)) return Status(NS_ERR_CANNOT_PROCEED);
    const size_t n = key.nameCount();
    const NamePath last = n == 0 ? NamePath(SWCharString(), key.kind) : GetComponent(key, n - 1);
    const bool wildcard = last.id.findNoCase(u"%") != SWCharString::npos ||
                          last.kind.findNoCase(u"%") != SWCharString::npos;
    const NamePath parentPath =
        wildcard ? GetComponentRange(key, 0, static_cast<long>(n) - 1) : key;
    CORBA::Object_var parent;
    if (parentPath.isEmpty()) {
      parent = CosNaming::NamingContext::_duplicate(context);
    } else {
      CosNaming::Name parentName;
      ToCosNamingName(parentPath, parentName);
      parent = Remote(context, Origin::kThroughRoot, [&] { return context->resolve(parentName); });
    }
    if (CORBA::is_nil(parent)) return Status(NS_ERR_CANNOT_PROCEED);
    if (!wildcard) {
      AppendResult(results, key, key.kind.isEmpty(), parent);
      return Status();
    }
    CosNaming::NamingContext_var parentContext = NarrowContext(parent, Origin::kThroughRoot);
    if (CORBA::is_nil(parentContext)) return Status(NS_ERR_CANNOT_PROCEED);
    step = "find last wildcard match";
    SQueryString idPattern(last.id), kindPattern(last.kind);
    CosNaming::BindingList_var batch;
    CosNaming::BindingIterator_var it;
    Remote(parentContext.in(), Origin::kThroughRoot,
           [&] { parentContext->list(kBatchSize, batch.out(), it.out()); });
    ApplyTimeout(it);
    for (;;) {
      for (CORBA::ULong i = 0; i < batch->length(); ++i) {
        const CosNaming::Binding& binding = batch[i];
        const NamePath name = ListedName(binding);
        const bool isContext = binding.binding_type == CosNaming::ncontext;
        if (!idPattern.like(name.id) || (!isContext && !kindPattern.like(name.kind))) continue;
        if (StopRequested()) return Status::Stopped();
        CORBA::Object_var object;
        try {
          object = Remote(parentContext.in(), Origin::kThroughRoot,
                          [&] { return parentContext->resolve(binding.binding_name); });
        } catch (const RemoteFailure& failure) {
          if (!Gone(failure.status)) return failure.status;
          continue;
        } catch (const CORBA::UserException&) {
          continue;  // gone since it was listed
        }
        AppendResult(results, Joined(parentPath, name), isContext, object);
      }
      if (CORBA::is_nil(it)) break;
      CosNaming::BindingIterator_ptr iterator = it.in();
      if (!Remote(iterator, Origin::kThroughRoot,
                  [&] { return iterator->next_n(kBatchSize, batch.out()); }))
        break;
    }
    DestroyIterator(it);
    return Status();
  });
}

Status CNSClientManager::SecondPassSearch(CosNaming::NamingContext_ptr context,
                                          const NamePath& basePath, const NamePath& key,
                                          ResultList& results) {
  static const char* const kFunction = "CNSClientManager::SecondPassSearch()";
  const char* const step = "walk the naming graph";
  return Guarded(kFunction, step, [&]() REQUIRES(m_mutex) {
    if (CORBA::is_nil(context)) return Status(NS_ERR_CANNOT_PROCEED);
    SIArray<CORBA::Object_ptr> descent;
    SecondPassWalk(context, basePath, key, results, descent);
    if (StopRequested()) return Status::Stopped();
    return m_connected ? Status() : NotConnected();
  });
}

// Walks one context of the second pass. `descent` holds the contexts above
// it on the current descent: a context met again there is a cycle in the
// naming graph and is not walked a second time. A context destroyed
// meanwhile, or one of another server that does not answer, is left out
// (the first failure of such a context leaves the rest of it out); a
// failure of the name server's own references ends the walk at every
// level.
void CNSClientManager::SecondPassWalk(CosNaming::NamingContext_ptr context,
                                      const NamePath& basePath, const NamePath& key,
                                      ResultList& results, SIArray<CORBA::Object_ptr>& descent) {
  for (CORBA::Object_ptr ancestor : descent) {
    if (context->_is_equivalent(ancestor)) {
      STRACE(1, NSCLIENT_SRC, "CNSClientManager::SecondPassWalk(): skipping a cycle at %1",
             basePath.id);
      return;
    }
  }
  if (descent.size() >= kMaxSearchDepth) {
    STRACE(1, NSCLIENT_SRC, "CNSClientManager::SecondPassWalk(): depth limit reached at %1",
           basePath.id);
    return;
  }
  descent.push_back(context);
  SQueryString idPattern(key.id), kindPattern(key.kind);
  CosNaming::BindingList_var batch;
  CosNaming::BindingIterator_var it;
  try {
    Remote(context, Origin::kThroughRoot,
           [&] { context->list(kBatchSize, batch.out(), it.out()); });
    ApplyTimeout(it);
    for (;;) {
      for (CORBA::ULong i = 0; i < batch->length(); ++i) {
        if (StopRequested() || !m_connected) {
          descent.pop_back();
          return;
        }
        const CosNaming::Binding& binding = batch[i];
        const NamePath name = ListedName(binding);
        const NamePath path = Joined(basePath, name);
        const bool isContext = binding.binding_type == CosNaming::ncontext;
        // An object that cannot match is not resolved: the outcome is the
        // same and it saves a remote call per binding.
        if (!isContext && !(idPattern.like(path.id) && kindPattern.like(path.kind))) continue;
        CORBA::Object_var object;
        try {
          object = Remote(context, Origin::kThroughRoot,
                          [&] { return context->resolve(binding.binding_name); });
        } catch (const RemoteFailure& failure) {
          // A context that does not answer leaves the rest of it out
          // (below), instead of one wait per binding.
          if (!Gone(failure.status)) throw;
          continue;
        } catch (const CORBA::UserException&) {
          continue;  // gone since it was listed
        }
        if (CORBA::is_nil(object)) continue;
        if (isContext) {
          CosNaming::NamingContext_var child;
          try {
            child = NarrowContext(object, Origin::kThroughRoot);
          } catch (const RemoteFailure& failure) {
            if (!LeftOutOfSearch(failure)) throw;
            STRACE(1, NSCLIENT_SRC, "CNSClientManager::SecondPassWalk(): %1 left out: %2", path.id,
                   failure.status.text());
            continue;
          }
          if (CORBA::is_nil(child)) continue;
          SecondPassWalk(child, path, key, results, descent);
        } else {
          AppendResult(results, path, false, object);
        }
      }
      if (CORBA::is_nil(it)) break;
      CosNaming::BindingIterator_ptr iterator = it.in();
      if (!Remote(iterator, Origin::kThroughRoot,
                  [&] { return iterator->next_n(kBatchSize, batch.out()); }))
        break;
    }
    DestroyIterator(it);
  } catch (const RemoteFailure& failure) {
    if (!LeftOutOfSearch(failure)) {
      descent.pop_back();
      throw;
    }
    STRACE(1, NSCLIENT_SRC, "CNSClientManager::SecondPassWalk(): %1 left out: %2", basePath.id,
           failure.status.text());
  }
  descent.pop_back();
}
