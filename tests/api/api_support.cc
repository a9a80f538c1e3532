// Helpers of the interface tests.
#include "api_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace apitest {

std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string Ascii(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

NCKey Key(const std::string& id, const std::string& kind) {
  NCKey key;
  std::memset(&key, 0, sizeof key);
  for (size_t i = 0; i < id.size() && i + 1 < MAX_NCKEY_ID_LENGTH; ++i) key.id[i] = id[i];
  for (size_t i = 0; i < kind.size() && i + 1 < MAX_NCKEY_KIND_LENGTH; ++i) key.kind[i] = kind[i];
  return key;
}

const NCKey& EmptyKey() {
  static const NCKey empty = Key("");
  return empty;
}

std::u16string IorKey(const nstest::NameServer& server) {
  CosNaming::NamingContext_var root = server.Root();
  CORBA::String_var ior = nstest::TestOrb()->object_to_string(root);
  return U16(ior.in());
}

std::u16string IiopKey(int port, const std::string& objectKey) {
  return U16("iiop://127.0.0.1:" + std::to_string(port) + "/" + objectKey);
}

LastError GetLastError(NSHandle handle) {
  LastError error;
  char16_t buffer[512];
  if (NS_GetLastError(handle, &error.code, buffer, 512) == 1) error.text = Ascii(buffer);
  return error;
}

CORBA::ORB_ptr OrbRef() { return CORBA::ORB::_duplicate(nstest::TestOrb()); }

Handle::Handle(const std::u16string& key, bool startThread) {
  m_initResult = NS_InitNameService(OrbRef(), &m_handle, key.c_str(), startThread);
}

Handle::~Handle() {
  if (m_handle != nullptr) NS_TermNameService(&m_handle);
}

bool IsContext(CORBA::Object_ptr object) {
  if (CORBA::is_nil(object)) return false;
  CosNaming::NamingContext_var context = CosNaming::NamingContext::_narrow(object);
  return !CORBA::is_nil(context);
}

CORBA::Object_ptr ResolveRaw(const nstest::NameServer& server, const std::string& name) {
  CosNaming::NamingContext_var root = server.Root();
  for (int attempt = 0;; ++attempt) {
    try {
      return root->resolve(nstest::ParseName(name));
    } catch (const CosNaming::NamingContext::NotFound&) {
      return CORBA::Object::_nil();
    } catch (const CORBA::COMM_FAILURE&) {
      // The test's own connection to a server that was killed and
      // restarted fails once; the next call opens a new one.
      if (attempt > 0) throw;
    }
  }
}

void BindNewContextRaw(const nstest::NameServer& server, const std::string& name) {
  CosNaming::NamingContext_var root = server.Root();
  CosNaming::NamingContext_var created = root->bind_new_context(nstest::ParseName(name));
}

CORBA::Object_ptr DummyObject(const std::string& tag) {
  return nstest::TestOrb()->string_to_object(("corbaloc:iiop:1.2@127.0.0.1:1/" + tag).c_str());
}

CORBA::Object_ptr LiveObject() { return nstest::IdleObject(); }

std::string Pid() { return std::to_string(getpid()); }

bool Stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t paren = all.rfind(')');
  return paren != std::string::npos && paren + 2 < all.size() && all[paren + 2] == 'T';
}

}  // namespace apitest
