// An empty binding iterator served on the test ORB's root POA.
#include "servant.h"

#include "nstest/orb.h"

namespace nsbench {

namespace {

class EmptyIterator : public POA_CosNaming::BindingIterator {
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

CORBA::Object_ptr LocalObject() {
  static EmptyIterator* servant = new EmptyIterator;
  PortableServer::POA_ptr poa = nstest::TestPoa();
  PortableServer::ObjectId_var id = poa->activate_object(servant);
  return poa->id_to_reference(id);
}

}  // namespace nsbench
