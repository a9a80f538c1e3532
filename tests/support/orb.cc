// The test ORB and name helpers.
#include "nstest/orb.h"

#include <cstdlib>
#include <mutex>

namespace nstest {
namespace {

CORBA::ORB_ptr g_orb = CORBA::ORB::_nil();

void DestroyOrb() {
  if (CORBA::is_nil(g_orb)) return;
  try {
    g_orb->destroy();
  } catch (...) {
  }
  CORBA::release(g_orb);
  g_orb = CORBA::ORB::_nil();
}

}  // namespace

CORBA::ORB_ptr TestOrb() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Client behaviour stays omniORB's default. Objects that a test serves
    // itself (listeners, fake servers) are reachable on loopback only.
    char name[] = "nstest";
    char endpointOption[] = "-ORBendPoint";
    char endpoint[] = "giop:tcp:127.0.0.1:";
    char* argv[] = {name, endpointOption, endpoint, nullptr};
    int argc = 3;
    g_orb = CORBA::ORB_init(argc, argv);
    std::atexit(DestroyOrb);
  });
  return g_orb;
}

PortableServer::POA_ptr TestPoa() {
  static std::once_flag once;
  static PortableServer::POA_ptr poa;
  std::call_once(once, [] {
    CORBA::Object_var obj = TestOrb()->resolve_initial_references("RootPOA");
    poa = PortableServer::POA::_narrow(obj);
    PortableServer::POAManager_var manager = poa->the_POAManager();
    manager->activate();
  });
  return poa;
}

namespace {

class IdleIterator : public POA_CosNaming::BindingIterator {
 public:
  CORBA::Boolean next_one(CosNaming::Binding_out b) override {
    b = new CosNaming::Binding;
    return false;
  }
  CORBA::Boolean next_n(CORBA::ULong, CosNaming::BindingList_out bl) override {
    bl = new CosNaming::BindingList;
    return false;
  }
  void destroy() override {}
};

}  // namespace

CORBA::Object_ptr IdleObject() {
  PortableServer::POA_ptr poa = TestPoa();
  IdleIterator* servant = new IdleIterator;
  PortableServer::ObjectId_var id = poa->activate_object(servant);
  // The POA holds the only reference from now on: the servant is deleted
  // when the ORB is destroyed at exit.
  servant->_remove_ref();
  return poa->id_to_reference(id);
}

CosNaming::Name ParseName(const std::string& text) {
  CosNaming::Name name;
  size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    size_t slash = text.find('/', start);
    std::string part = text.substr(start, slash == std::string::npos ? slash : slash - start);
    size_t dot = part.rfind('.');
    CORBA::ULong i = name.length();
    name.length(i + 1);
    name[i].id = part.substr(0, dot).c_str();
    name[i].kind = dot == std::string::npos ? "" : part.substr(dot + 1).c_str();
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return name;
}

std::string NameText(const CosNaming::Name& name) {
  std::string text;
  for (CORBA::ULong i = 0; i < name.length(); ++i) {
    if (i) text += "/";
    text += name[i].id.in();
    if (name[i].kind.in()[0] != '\0') text += std::string(".") + name[i].kind.in();
  }
  return text;
}

CORBA::Object_ptr WithCallTimeout(CORBA::Object_ptr ref, std::chrono::milliseconds timeout) {
  // A fresh reference, so that the timeout does not stick to the caller's.
  CORBA::String_var ior = TestOrb()->object_to_string(ref);
  CORBA::Object_ptr copy = TestOrb()->string_to_object(ior);
  omniORB::setClientCallTimeout(copy, static_cast<CORBA::ULong>(timeout.count()));
  return copy;
}

}  // namespace nstest
