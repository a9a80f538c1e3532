// ObjectSuffix: the two name components that follow the path of every
// object a handle binds (process id, node authentication id), and
// SuffixedName, which puts them on a name for one remote call.
#ifndef NSCLIENT_MANAGER_OBJECT_SUFFIX_H
#define NSCLIENT_MANAGER_OBJECT_SUFFIX_H

#include <omniORB4/CORBA.h>

class ObjectSuffix {
 public:
  // Reads QVNNODEAUTHID now: the handle binds every object, replays
  // included, under the value it had when the handle was initialised.
  ObjectSuffix();
  ObjectSuffix(const ObjectSuffix&) = delete;
  ObjectSuffix& operator=(const ObjectSuffix&) = delete;

  // Appends the process id (CSIProcess::GetCurrentProcessID, no system
  // call) and the node authentication id, as AppendObjectSuffix does.
  void AppendTo(CosNaming::Name& name) const;
  // The node authentication id as it goes on the wire.
  const char* NodeAuthId() const { return m_nodeAuthId.in(); }

 private:
  CORBA::String_var m_nodeAuthId;
};

// For its scope, `name` carries the suffix; the name's own components are
// left as they were, and its length is restored at the end.
class SuffixedName {
 public:
  SuffixedName(CosNaming::Name& name, const ObjectSuffix& suffix)
      : m_name(name), m_length(name.length()) {
    suffix.AppendTo(name);
  }
  ~SuffixedName() { m_name.length(m_length); }
  SuffixedName(const SuffixedName&) = delete;
  SuffixedName& operator=(const SuffixedName&) = delete;

 private:
  CosNaming::Name& m_name;
  const CORBA::ULong m_length;
};

#endif
