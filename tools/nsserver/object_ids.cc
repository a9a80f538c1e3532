// Decimal object ids.
#include "object_ids.h"

#include <string>

PortableServer::ObjectId* NumericObjectId(uint64_t value) {
  return PortableServer::string_to_ObjectId(std::to_string(value).c_str());
}

bool ParseNumericObjectId(const PortableServer::ObjectId& oid, uint64_t& value) {
  if (oid.length() == 0 || oid.length() > 20) return false;
  uint64_t result = 0;
  for (CORBA::ULong i = 0; i < oid.length(); ++i) {
    unsigned char c = oid[i];
    if (c < '0' || c > '9') return false;
    uint64_t next = result * 10 + (c - '0');
    if (next / 10 != result) return false;
    result = next;
  }
  value = result;
  return true;
}
