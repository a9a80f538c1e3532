// Object ids of nsserver's contexts and iterators: the decimal text of a
// number, so that references stay short and readable in an IOR dump.
#ifndef NSSERVER_OBJECT_IDS_H
#define NSSERVER_OBJECT_IDS_H

#include <omniORB4/CORBA.h>

#include <cstdint>

PortableServer::ObjectId* NumericObjectId(uint64_t value);
// False when the id is not a decimal number.
bool ParseNumericObjectId(const PortableServer::ObjectId& oid, uint64_t& value);

#endif
