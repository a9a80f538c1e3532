// Library handles of the benchmark: connected, without background thread.
#include <stdexcept>

#include "rows.h"

namespace nsbench {

NSHandle OpenHandle(const Env& env) {
  NSHandle handle = nullptr;
  if (NS_InitNameService(CORBA::ORB::_duplicate(env.orb), &handle, env.serverKey.c_str(), false) !=
      1) {
    NS_TermNameService(&handle);
    throw std::runtime_error("cannot connect a handle to the name server");
  }
  return handle;
}

}  // namespace nsbench
