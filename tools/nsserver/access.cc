// Decisions of the gate and the refusal log.
#include "access.h"

#include <cstdio>

#include "peer.h"

namespace {

// The server registry: the factory entries of the management servers.
const std::vector<std::string> kRegistryPrefix = {"TEV", "Platform", "Registry"};

// An unbound context gives "(a context bound nowhere)", the root's empty path gives "/", and ids
// are joined by "/", e.g. {TEV,Platform} gives "TEV/Platform". Kinds do not appear.
std::string PathText(const std::optional<std::vector<std::string>>& path) {
  if (!path) return "(a context bound nowhere)";
  std::string text;
  for (const std::string& id : *path) text += (text.empty() ? "" : "/") + id;
  return text.empty() ? "/" : text;
}

// Appends only the ids of `name`. A context bound nowhere stays unbound, so the binding under it
// is also unbound.
std::optional<std::vector<std::string>> Join(std::optional<std::vector<std::string>> base,
                                             const CosNaming::Name& name) {
  if (!base) return base;
  for (CORBA::ULong i = 0; i < name.length(); ++i) base->push_back(name[i].id.in());
  return base;
}

}  // namespace

Gate::Gate(std::shared_ptr<const Policy> policy, const NamingGraph& graph)
    : m_policy(std::move(policy)), m_graph(graph) {}

// The refusal is logged to stderr before the throw, with COMPLETED_NO telling the client nothing
// was changed.
void Gate::Refuse(const char* operation, const std::string& path, const std::string& why) {
  const Peer& peer = CurrentPeer();
  std::fprintf(stderr, "nsserver: refused %s of %s for %s: %s\n", operation, path.c_str(),
               peer.Describe().c_str(), why.c_str());
  throw CORBA::NO_PERMISSION(0, CORBA::COMPLETED_NO);
}

// The order matters. Without a policy, only registry changes from non-loopback peers are refused.
// With a policy, an unbound context or a registry path needs the admin right, and only the
// remaining paths reach MayWrite.
void Gate::CheckWrite(const char* op, WriteOp kind,
                      const std::optional<std::vector<std::string>>& path) {
  const Peer& peer = CurrentPeer();
  // A path starting TEV/Platform/Registry, such as TEV/Platform/Registry/x, counts as the
  // registry. An unbound path never does.
  const bool registry = path && HasPrefix(*path, kRegistryPrefix);
  if (!m_policy) {
    if (registry && !peer.Loopback())
      Refuse(op, PathText(path), "the server registry changes only from loopback");
    return;
  }
  if (!path) {
    if (!m_policy->MayAdminister(peer.identity))
      Refuse(op, PathText(path), "only an administrator writes there");
    return;
  }
  if (registry) {
    if (!m_policy->MayAdminister(peer.identity))
      Refuse(op, PathText(path), "the server registry needs the admin right");
    return;
  }
  if (!m_policy->MayWrite(peer.identity, kind, *path))
    Refuse(op, PathText(path), "no write right there");
}

std::unique_lock<std::mutex> Gate::Write(WriteOp op, ContextId context,
                                         const CosNaming::Name& name) {
  // The lock is taken before the path is computed and checked. That way the check and the caller's
  // change see the same graph.
  std::unique_lock<std::mutex> lock(m_writes);
  CheckWrite(WriteOpName(op), op, Join(m_graph.PathOf(context), name));
  return lock;
}

std::unique_lock<std::mutex> Gate::Rename(ContextId context, const CosNaming::Name& from,
                                          const CosNaming::Name& to) {
  std::unique_lock<std::mutex> lock(m_writes);
  const auto base = m_graph.PathOf(context);
  CheckWrite("rename", WriteOp::kRename, Join(base, from));
  // Both names are checked under one lock; a refusal of either throws before anything changes.
  CheckWrite("rename", WriteOp::kRename, Join(base, to));
  return lock;
}

std::unique_lock<std::mutex> Gate::Destroy(ContextId context) {
  std::unique_lock<std::mutex> lock(m_writes);
  CheckWrite("destroy", WriteOp::kDestroy, m_graph.PathOf(context));
  return lock;
}

void Gate::Read(const char* operation, ContextId context, const CosNaming::Name* name) {
  // The path is computed only when refusing, since it serves only the log.
  if (!m_policy || m_policy->MayRead(CurrentPeer().identity)) return;
  const auto path = m_graph.PathOf(context);
  Refuse(operation, PathText(name ? Join(path, *name) : path), "no read right");
}

void Gate::ReadListing(const char* operation) {
  if (!m_policy || m_policy->MayRead(CurrentPeer().identity)) return;
  Refuse(operation, "a binding iterator", "no read right");
}

void Gate::Administer(const char* operation) {
  const Peer& peer = CurrentPeer();
  // Without a policy, administration depends only on the peer being loopback.
  if (!m_policy) {
    if (!peer.Loopback()) Refuse(operation, "the server", "accepted only from loopback");
    return;
  }
  if (!m_policy->MayAdminister(peer.identity)) Refuse(operation, "the server", "no admin right");
}
