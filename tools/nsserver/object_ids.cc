// Decimal object ids.
#include "object_ids.h"

#include <string>

#include "decimal.h"

PortableServer::ObjectId* NumericObjectId(uint64_t value) {
  return PortableServer::string_to_ObjectId(std::to_string(value).c_str());
}

bool ParseNumericObjectId(const PortableServer::ObjectId& oid, uint64_t& value) {
  // A uint64_t has at most 20 decimal digits, so empty or longer ids fail before parsing.
  if (oid.length() == 0 || oid.length() > 20) return false;
  const std::string text(reinterpret_cast<const char*>(oid.get_buffer()), oid.length());
  return ParseDecimal(text, value);
}
