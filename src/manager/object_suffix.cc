// The object-binding suffix of a handle.
#include "object_suffix.h"

#include "env.h"
#include "namepath.h"

ObjectSuffix::ObjectSuffix() : m_nodeAuthId(NameComponentText(SEnv::NodeAuthId().str())) {}

void ObjectSuffix::AppendTo(CosNaming::Name& name) const {
  // The decimal process id, written backwards from the end of a buffer.
  char digits[24];
  char* p = digits + sizeof digits;
  *--p = '\0';
  unsigned long id = CSIProcess::GetCurrentProcessID();
  do {
    *--p = static_cast<char>('0' + id % 10);
    id /= 10;
  } while (id != 0);
  const CORBA::ULong m = name.length();
  if (name.maximum() < m + 2 && name.release()) {
    // A name without room for the suffix (a copy has none) moves its
    // strings into a buffer that has it, instead of the copy of every
    // string that growing the sequence makes.
    CosNaming::NameComponent* buffer = CosNaming::Name::allocbuf(m + 2);
    for (CORBA::ULong i = 0; i < m; ++i) {
      buffer[i].id = name[i].id._retn();
      buffer[i].kind = name[i].kind._retn();
    }
    name.replace(m + 2, m, buffer, true);
  }
  name.length(m + 2);
  // Assigning a const char* copies the text; a char* is adopted, and
  // omniORB's shared empty string is never freed.
  name[m].id = static_cast<const char*>(p);
  name[m].kind = const_cast<char*>(_CORBA_String_helper::empty_string);
  name[m + 1].id = static_cast<const char*>(m_nodeAuthId.in());
  name[m + 1].kind = const_cast<char*>(_CORBA_String_helper::empty_string);
}
