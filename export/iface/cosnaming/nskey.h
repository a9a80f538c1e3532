// nskey.h: the fixed-size records of the nsclient interface.
//
// NCKey names a path argument: a dotted naming path ("Servers.Alpha") and
// the kind of its last name. Naming_Context_Info is one search result.
// Text is UTF-16; both arrays are zero-terminated within their capacity.
#ifndef NSCLIENT_NSKEY_H
#define NSCLIENT_NSKEY_H

#include <omniORB4/CORBA.h>

#include <cstdint>

#define MAX_NCKEY_ID_LENGTH 1024
#define MAX_NCKEY_KIND_LENGTH 256

struct NCKey {
  char16_t id[MAX_NCKEY_ID_LENGTH];
  char16_t kind[MAX_NCKEY_KIND_LENGTH];
};

// One found binding. The record owns one reference to its object: copying
// duplicates it and destruction releases it.
struct Naming_Context_Info {
  char16_t id[MAX_NCKEY_ID_LENGTH];
  char16_t kind[MAX_NCKEY_KIND_LENGTH];
  int32_t reserved;
  bool isContext;
  CORBA::Object_ptr object;

  Naming_Context_Info() : reserved(0), isContext(false), object(CORBA::Object::_nil()) {
    id[0] = 0;
    kind[0] = 0;
  }
  Naming_Context_Info(const Naming_Context_Info& other) : object(CORBA::Object::_nil()) {
    *this = other;
  }
  Naming_Context_Info& operator=(const Naming_Context_Info& other) {
    if (this != &other) {
      for (int i = 0; i < MAX_NCKEY_ID_LENGTH; ++i) id[i] = other.id[i];
      for (int i = 0; i < MAX_NCKEY_KIND_LENGTH; ++i) kind[i] = other.kind[i];
      reserved = other.reserved;
      isContext = other.isContext;
      CORBA::Object_ptr copy = CORBA::Object::_duplicate(other.object);
      CORBA::release(object);
      object = copy;
    }
    return *this;
  }
  ~Naming_Context_Info() { CORBA::release(object); }
};

#endif
