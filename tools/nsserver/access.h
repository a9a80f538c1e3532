// The gate every request of nsserver passes: it tells whether the peer of
// the request may read, write at a path or administer the server, logs
// each refusal with the identity, the operation and the path, and refuses
// with CORBA::NO_PERMISSION before anything changes.
//
// With a policy the policy decides. Without one the server is open, except
// that killServer, new_context and every change below the server registry
// (TEV/Platform/Registry) are accepted only from loopback peers.
#ifndef NSSERVER_ACCESS_H
#define NSSERVER_ACCESS_H

#include <omniORB4/CORBA.h>

#include <memory>
#include <mutex>
#include <string>

#include "naming_graph.h"
#include "policy.h"

class Gate {
 public:
  // `policy` may be null: the open server.
  Gate(std::shared_ptr<const Policy> policy, const NamingGraph& graph);

  // Checks a change of the binding `name` relative to context `context`;
  // the lock returned must be held until the change is made, so that no
  // other change moves the context in between.
  [[nodiscard]] std::unique_lock<std::mutex> Write(WriteOp op, ContextId context,
                                                   const CosNaming::Name& name);
  // rename: both the old and the new name.
  [[nodiscard]] std::unique_lock<std::mutex> Rename(ContextId context, const CosNaming::Name& from,
                                                    const CosNaming::Name& to);
  // destroy of context `context` itself.
  [[nodiscard]] std::unique_lock<std::mutex> Destroy(ContextId context);
  // resolve, list and the other reading operations in context `context`
  // (of `name` in it, when given); the path only enters the log.
  void Read(const char* operation, ContextId context, const CosNaming::Name* name = nullptr);
  // The rest of a listing, through a binding iterator.
  void ReadListing(const char* operation);
  // killServer, new_context: the admin right (loopback without a policy).
  void Administer(const char* operation);

 private:
  // Throws NO_PERMISSION unless the peer may make `op` at the path
  // (nothing: a context bound nowhere).
  void CheckWrite(const char* op, WriteOp kind,
                  const std::optional<std::vector<std::string>>& path);
  [[noreturn]] void Refuse(const char* operation, const std::string& path, const std::string& why);

  std::shared_ptr<const Policy> m_policy;
  const NamingGraph& m_graph;
  std::mutex m_writes;
};

#endif
