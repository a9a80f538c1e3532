// The ORB of a test process and small CosNaming helpers for tests.
#ifndef NSTEST_ORB_H
#define NSTEST_ORB_H

#include <omniORB4/CORBA.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace nstest {

// The process-wide ORB, initialised on first use with omniORB's defaults
// (except that objects the test serves itself listen on 127.0.0.1 only)
// and destroyed at exit. Not duplicated: do not release it.
CORBA::ORB_ptr TestOrb();

// A CosNaming name from "id.kind/id.kind/..." (nameclt's syntax: the
// last "." of a component separates its kind; no "." means no kind).
CosNaming::Name ParseName(const std::string& text);
// The reverse of ParseName, for messages.
std::string NameText(const CosNaming::Name& name);

// The test ORB's root POA, activated, for objects a test serves itself.
// Not duplicated: do not release it.
PortableServer::POA_ptr TestPoa();

// A reference to an object served by this process that answers and is no
// naming context (an empty binding iterator): registering it never asks
// another process what it is. A new activation each call; the servant
// lives until the ORB is destroyed at exit, which deletes it.
CORBA::Object_ptr IdleObject();

// A reference with a per-call timeout, so that probes of a frozen or dead
// server cannot hang a test. `ref` is not consumed.
CORBA::Object_ptr WithCallTimeout(CORBA::Object_ptr ref, std::chrono::milliseconds timeout);

}  // namespace nstest

#endif
