// The names-object tree: what a handle wants the name server to hold.
//
// The model. Every node stands for one name component as it travels on the
// wire (id and kind, compared exactly, as CosNaming servers compare them)
// and is in exactly one state:
//
//   kPath                 nothing of its own: a step towards entries below
//   kPendingRegistration  a registration the server has not confirmed yet
//   kRegistered           a registration the server confirmed
//   kPendingWithdrawal    an unregistration the server has not confirmed yet
//
// A registration also says how it is bound (Binding): an object under its
// path plus the process-id and node-id names, a naming context the handle
// created, or the caller's own naming context bound under its path.
//
// Transitions, each made under the handle's lock once the server answered
// (or could not be asked):
//
//   register P, server made it          P -> kRegistered
//   register P, no definite answer      P -> kPendingRegistration
//   register P, server refused          nothing changes
//   withdraw P, unbound or not bound    P and everything below P are forgotten
//   withdraw P, no definite answer      P -> kPendingWithdrawal, everything
//                                       below P is forgotten
//   withdraw P, server refused          nothing changes
//   rename O -> N, server renamed it    the entries at and below O move to N
//   rename O -> N, no definite answer   they move to N as pending
//                                       registrations, O -> kPendingWithdrawal
//   replay of P refused                 P is forgotten (it is not the handle's)
//
// A registration at P ends a pending withdrawal at P or above P: the server
// must then hold those names as contexts. A withdrawal of P ends every
// entry below P, because unbinding P takes them off the server with it.
// A forgotten node that has nothing below it is removed, so the tree holds
// only what is registered or still to be withdrawn, and churn does not make
// it grow.
#ifndef NSCLIENT_MANAGER_NAMES_TREE_H
#define NSCLIENT_MANAGER_NAMES_TREE_H

#include <omniORB4/CORBA.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "child_index.h"

class NameObjNode {
 public:
  enum class State : uint8_t { kPath, kPendingRegistration, kRegistered, kPendingWithdrawal };
  enum class Binding : uint8_t {
    kObject,         // the object under path + process id + node id
    kNewContext,     // a naming context created by the handle
    kCallerContext,  // the caller's naming context, bound under the path
  };

  NameObjNode(std::string key, NameObjNode* parent);
  ~NameObjNode();
  NameObjNode(const NameObjNode&) = delete;
  NameObjNode& operator=(const NameObjNode&) = delete;

  State state() const { return m_state; }
  Binding binding() const { return m_binding; }
  // The registered reference (nil for a context the handle created); owned.
  CORBA::Object_ptr object() const { return m_object; }
  bool IsRegistration() const {
    return m_state == State::kPendingRegistration || m_state == State::kRegistered;
  }
  bool IsPending() const {
    return m_state == State::kPendingRegistration || m_state == State::kPendingWithdrawal;
  }
  std::string_view id() const;
  std::string_view kind() const;
  const std::vector<NameObjNode*>& children() const { return m_children; }

 private:
  friend class NamesTree;

  NameObjNode* FindChild(const CosNaming::NameComponent& component) const;
  NameObjNode* AddChild(std::string key);
  // Unlinks `child` (found at `position`) and returns it; the caller owns it.
  NameObjNode* RemoveChild(size_t position);
  size_t PositionOf(const NameObjNode* child) const;

  State m_state = State::kPath;
  Binding m_binding = Binding::kObject;
  // Registrations at and below this node; lets the probe pick the n-th.
  uint32_t m_registrations = 0;
  // id + '\0' + kind: one allocation for both, compared exactly.
  std::string m_key;
  CORBA::Object_ptr m_object;
  NameObjNode* m_parent;
  std::vector<NameObjNode*> m_children;  // owned
  // Built once the node has more children than a scan should visit.
  ChildIndex m_index;
};

// One entry of the tree: its wire name (without the object suffix) and
// what it wants.
struct NamesEntry {
  CosNaming::Name name;
  NameObjNode::State state = NameObjNode::State::kPath;
  NameObjNode::Binding binding = NameObjNode::Binding::kObject;
  CORBA::Object_var object;
};

class NamesTree {
 public:
  NamesTree();
  ~NamesTree();
  NamesTree(const NamesTree&) = delete;
  NamesTree& operator=(const NamesTree&) = delete;

  // The node of `name`, or null. An empty name has no node.
  const NameObjNode* Find(const CosNaming::Name& name) const;

  // `name` is registered as `binding` with `object` (duplicated; nil for a
  // new context): in place when the server made it, pending otherwise.
  // Pending withdrawals at and above `name` end.
  void Register(const CosNaming::Name& name, NameObjNode::Binding binding, CORBA::Object_ptr object,
                bool inPlace);
  // A registration the server confirmed again: pending -> registered.
  void Confirm(const CosNaming::Name& name);
  // `name` was withdrawn. Everything below it is forgotten; `name` itself
  // too when `done` (the server holds nothing there), otherwise it waits as
  // a pending withdrawal.
  void Withdraw(const CosNaming::Name& name, bool done);
  // The entry at `name` is no longer the handle's: back to a plain path,
  // and removed when nothing is below it. Entries below stay.
  void Forget(const CosNaming::Name& name);
  // Moves the entries at and below `from` to `to`. With `done` false the
  // server may not have moved them: they become pending registrations and
  // `from` a pending withdrawal. True when anything was moved.
  bool Move(const CosNaming::Name& from, const CosNaming::Name& to, bool done);

  // Every entry (a node not in kPath), parents before their children; with
  // `pendingOnly`, only the pending ones.
  std::vector<NamesEntry> Entries(bool pendingOnly = false) const;
  // The registration number `rotation` modulo the registrations, so that
  // successive values go round all of them. False when there is none.
  bool ChooseRegistration(uint64_t rotation, NamesEntry& entry) const;

  size_t Registrations() const { return m_root.m_registrations; }
  size_t Pending() const { return m_pending; }
  // Nodes in the tree besides the root (for tests and the benchmark).
  size_t NodeCount() const { return m_nodes; }

 private:
  NameObjNode* Locate(const CosNaming::Name& name) const;
  // The node of `name`, created with its parents as plain paths.
  NameObjNode* Make(const CosNaming::Name& name);
  void SetState(NameObjNode* node, NameObjNode::State state);
  // Frees everything below `node`, keeping the counts right.
  void DropChildren(NameObjNode* node);
  // Removes `node` and its plain-path parents while nothing is below them.
  void Prune(NameObjNode* node);
  void Fill(const NameObjNode* node, NamesEntry& entry) const;

  NameObjNode m_root;
  size_t m_pending = 0;
  size_t m_nodes = 0;
};

// The wire key of a name component: id + '\0' + kind.
std::string ComponentKey(const CosNaming::NameComponent& component);

#endif
