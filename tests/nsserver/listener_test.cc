// Change notifications of the rename extension: a listener registered with
// add_client hears about every binding that changes in that context, and
// nothing more after remove_client.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "nsext.hh"
#include "nstest/harness.h"

namespace {

using nstest::ParseName;

class RecordingListener : public virtual POA_CosNaming::BindingListener {
 public:
  void context_added(CosNaming::NamingContext_ptr, const CosNaming::NameComponent& nc) override {
    Record("context_added", nc);
  }
  void context_removed(CosNaming::NamingContext_ptr, const CosNaming::NameComponent& nc) override {
    Record("context_removed", nc);
  }
  void context_changed(CosNaming::NamingContext_ptr, const CosNaming::NameComponent& nc) override {
    Record("context_changed", nc);
  }
  void object_added(CosNaming::NamingContext_ptr, const CosNaming::NameComponent& nc) override {
    Record("object_added", nc);
  }
  void object_removed(CosNaming::NamingContext_ptr, const CosNaming::NameComponent& nc) override {
    Record("object_removed", nc);
  }
  void object_changed(CosNaming::NamingContext_ptr, const CosNaming::NameComponent& nc) override {
    Record("object_changed", nc);
  }

  // The events once there are `count` of them (or what came by the deadline).
  std::vector<std::string> Await(size_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_events.size() >= count; });
    return m_events;
  }

 private:
  void Record(const char* what, const CosNaming::NameComponent& nc) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(std::string(what) + " " + nc.id.in() + "." + nc.kind.in());
    m_changed.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_events;
};

TEST(Listener, HearsEveryChangeOfItsContextUntilRemoved) {
  nstest::NsServer server;
  CORBA::Object_var obj = server.Root();
  CosNaming::ExtNamingContext_1_1_var root = CosNaming::ExtNamingContext_1_1::_narrow(obj);

  PortableServer::Servant_var<RecordingListener> listener = new RecordingListener;
  PortableServer::ObjectId_var oid = nstest::TestPoa()->activate_object(listener.in());
  CORBA::Object_var ref = nstest::TestPoa()->id_to_reference(oid);
  CosNaming::BindingListener_var listenerRef = CosNaming::BindingListener::_narrow(ref);

  root->add_client(listenerRef);
  root->bind(ParseName("o.k"), root);
  root->rebind(ParseName("o.k"), root);
  root->rename(ParseName("o.k"), ParseName("p"));
  root->unbind(ParseName("p"));
  CosNaming::NamingContext_var c = root->bind_new_context(ParseName("c"));
  c->bind(ParseName("inside"), root);  // another context: not reported
  root->remove_client(listenerRef);
  root->bind(ParseName("after"), root);
  // Once removed, nothing more arrives; added again, it hears the unbind.
  root->add_client(listenerRef);
  root->unbind(ParseName("after"));

  // Oneway calls may be dispatched concurrently by the receiving ORB, so
  // only the set of events is certain, not their order.
  std::vector<std::string> expected = {
      "object_added o.k",  "object_changed o.k", "object_removed o.k",   "object_added p.",
      "object_removed p.", "context_added c.",   "object_removed after."};
  std::vector<std::string> events = listener->Await(expected.size());
  std::sort(expected.begin(), expected.end());
  std::sort(events.begin(), events.end());
  EXPECT_EQ(expected, events);

  nstest::TestPoa()->deactivate_object(oid);
}

}  // namespace
