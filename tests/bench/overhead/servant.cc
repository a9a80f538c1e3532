// The object the benchmark registers: one idle servant of this process.
#include "servant.h"

#include "nstest/orb.h"

namespace nsbench {

CORBA::Object_ptr LocalObject() {
  static CORBA::Object_ptr object = nstest::IdleObject();  // one servant for the whole run
  return CORBA::Object::_duplicate(object);
}

}  // namespace nsbench
