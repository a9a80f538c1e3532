// Helpers of the C++ layer tests: an nsserver (a one-member cluster) with a
// session connected to it through the server's factory, the calling
// thread's error record as the C interface reports it, and a local object
// that counts its references.
#ifndef NSCLIENT_TESTS_LAYER_SUPPORT_H
#define NSCLIENT_TESTS_LAYER_SUPPORT_H

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <system_error>

#include "nsclient.hpp"
#include "nstest/orb.h"
#include "nstest/servers.h"

namespace layertest {

// The cluster the test server belongs to.
constexpr const char* kCluster = "layer";

nstest::NsServer::Options ClusterMember();

// "127.0.0.1:PORT": the server reached through its factory.
std::string ServerKey(const nstest::NameServer& server);

struct OnNsServer : ::testing::Test {
  nstest::NsServer server{ClusterMember()};
  nsclient::Session session{nstest::TestOrb(), ServerKey(server), false};
};

// The calling thread's error record on `handle`, read through the C
// interface: what the library itself reports.
struct Record {
  uint32_t code = NS_OK;
  std::string text;
};
Record LastRecord(NSHandle handle);

// A zero-terminated UTF-16 text in UTF-8.
inline std::string Utf8(const char16_t* text) {
  return nsclient::detail::Utf16ToUtf8(text, std::char_traits<char16_t>::length(text));
}

// Calls `operation` through its error_code overload when `ec` is given, else
// through its throwing overload: `operation` is a generic lambda that passes
// its arguments (none, or the error_code) on to the layer.
template <class Operation>
void Call(std::error_code* ec, Operation&& operation) {
  if (ec != nullptr) {
    operation(*ec);
  } else {
    operation();
  }
}

// A local object (never sent anywhere) that counts the references to it,
// and answers _non_existent as told.
class CountedObject : public CORBA::LocalObject {
 public:
  // Marked as a pseudo reference, as omniORB's generated local interfaces
  // mark themselves, so that duplicate and release reach _add_ref and
  // _remove_ref.
  explicit CountedObject(bool exists) : m_exists(exists) {
    _PR_setobj(reinterpret_cast<omniObjRef*>(1));
  }
  void _add_ref() override { ++m_references; }
  void _remove_ref() override {
    if (--m_references == 0) delete this;
  }
  CORBA::Boolean _non_existent() override { return !m_exists; }
  int references() const { return m_references; }

 private:
  std::atomic<int> m_references{1};
  bool m_exists;
};

}  // namespace layertest

#endif
