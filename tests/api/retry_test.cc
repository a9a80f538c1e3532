// The retry rule of the naming functions, pinned by counting the calls
// that reach the name server. The test process serves a management
// server of its own: a factory (reached as "127.0.0.1:PORT" like any
// server) whose newService hands out a counting root context. Every
// connect and reconnect of the handle asks the factory once, so the number
// of newService calls is the number of reconnects; the root context counts
// each naming call and raises a chosen exception on a chosen operation.
// Against real name servers: a server restarted under the handle, and a
// handle that never connected.
#include <gtest/gtest.h>
#include <omniORB4/CORBA.h>
#include <omniORB4/IIOP.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "api_support.h"
#include "implserv.hh"
#include "nsext.hh"
#include "nstest/stub_factory.h"

namespace {

using namespace apitest;
using NC = CosNaming::NamingContext;

// Every name the tests use lies below this first component; calls for
// other names (the connection check's search for registered servers) are
// answered but neither counted nor failed.
const char* const kRoot = "Retry";

// A root naming context that counts the calls for names below kRoot per
// operation and raises `failure` on the next `failCount` calls of
// `failOperation` (a negative count: on every call).
class CountingContext : public POA_CosNaming::ExtNamingContext_1_1 {
 public:
  explicit CountingContext(CORBA::Object_ptr boundObject)
      : m_object(CORBA::Object::_duplicate(boundObject)) {}

  void FailNext(const std::string& operation, std::function<void()> failure, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failOperation = operation;
    m_failure = std::move(failure);
    m_failCount = count;
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
    m_failCount = 0;
  }
  // The context bound as kRoot itself (nil: kRoot resolves to the bound
  // object like every other name).
  void SetChild(CORBA::Object_ptr child) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_child = CORBA::Object::_duplicate(child);
  }
  int Calls(const std::string& operation) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls[operation];
  }

  void bind(const CosNaming::Name& n, CORBA::Object_ptr) override { Enter("bind", n); }
  void rebind(const CosNaming::Name& n, CORBA::Object_ptr) override { Enter("rebind", n); }
  void bind_context(const CosNaming::Name& n, CosNaming::NamingContext_ptr) override {
    Enter("bind_context", n);
  }
  void rebind_context(const CosNaming::Name& n, CosNaming::NamingContext_ptr) override {
    Enter("rebind_context", n);
  }
  CORBA::Object_ptr resolve(const CosNaming::Name& n) override {
    if (!Enter("resolve", n)) throw NC::NotFound(NC::missing_node, n);
    if (n.length() == 1) {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!CORBA::is_nil(m_child)) return CORBA::Object::_duplicate(m_child);
    }
    return CORBA::Object::_duplicate(m_object);
  }
  void unbind(const CosNaming::Name& n) override { Enter("unbind", n); }
  CosNaming::NamingContext_ptr new_context() override { return NC::_nil(); }
  CosNaming::NamingContext_ptr bind_new_context(const CosNaming::Name& n) override {
    Enter("bind_new_context", n);
    return _this();
  }
  void destroy() override {}
  void list(CORBA::ULong, CosNaming::BindingList_out bl,
            CosNaming::BindingIterator_out bi) override {
    bl = new CosNaming::BindingList;
    bi = CosNaming::BindingIterator::_nil();
  }
  void rename(const CosNaming::Name& oldName, const CosNaming::Name&) override {
    Enter("rename", oldName);
  }
  void add_client(CosNaming::BindingListener_ptr) override {}
  void remove_client(CosNaming::BindingListener_ptr) override {}
  CosNaming::ExtNamingContext::ExtendedBindingList* list_all() override {
    return new CosNaming::ExtNamingContext::ExtendedBindingList;
  }
  CosNaming::ExtNamingContext_1_1::DetailedBindingList* list_detailed() override {
    return new CosNaming::ExtNamingContext_1_1::DetailedBindingList;
  }

 private:
  // Counts a call for a name below kRoot and raises the chosen failure;
  // false for any other name.
  bool Enter(const std::string& operation, const CosNaming::Name& n) {
    if (n.length() == 0 || std::string(n[0].id.in()) != kRoot) return false;
    std::function<void()> failure;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      ++m_calls[operation];
      if (operation == m_failOperation && m_failCount != 0) {
        if (m_failCount > 0) --m_failCount;
        failure = m_failure;
      }
    }
    if (failure) failure();
    return true;
  }

  CORBA::Object_var m_object;
  std::mutex m_mutex;
  CORBA::Object_var m_child;
  std::map<std::string, int> m_calls;
  std::string m_failOperation;
  std::function<void()> m_failure;
  int m_failCount = 0;
};

// The server's factory under the corbaloc key "TEVSFactory" of the test
// ORB. While refusing, it denies being a factory (and existing), so that
// the library obtains no factory (code 44).
class CountingFactory : public nstest::StubFactory {
 public:
  explicit CountingFactory(CORBA::Object_ptr root) : m_root(CORBA::Object::_duplicate(root)) {}

  void Refuse(bool refuse) { m_refusing = refuse; }
  int Services() const { return m_services; }
  void Reset() { m_services = 0; }

  CORBA::Boolean _is_a(const char* id) override {
    return !m_refusing && POA_ImplServ::TEVSFactory::_is_a(id);
  }
  CORBA::Boolean _non_existent() override { return m_refusing; }
  CORBA::Object_ptr newService(const CORBA::WChar*, const CORBA::WChar*) override {
    ++m_services;
    return CORBA::Object::_duplicate(m_root);
  }

 private:
  CORBA::Object_var m_root;
  std::atomic<bool> m_refusing{false};
  std::atomic<int> m_services{0};
};

// Bound as kRoot for the search test: a context that lists one context
// "Sub", which holds kListed objects "Item<n>" of kind "svc". Sub's listing
// hands out one batch of 10 (the library's batch size) and an iterator
// whose first next_n breaks off with COMM_FAILURE; later calls give the
// rest. A search of "Retry.%" thus collects 10 results and then fails.
constexpr int kListed = 12;

class BreakingIterator : public POA_CosNaming::BindingIterator {
 public:
  explicit BreakingIterator(std::atomic<int>* breaks) : m_breaks(breaks) {}
  CORBA::Boolean next_one(CosNaming::Binding_out b) override {
    b = new CosNaming::Binding;
    return false;
  }
  CORBA::Boolean next_n(CORBA::ULong, CosNaming::BindingList_out bl) override {
    if (m_breaks->fetch_sub(1) > 0) throw CORBA::COMM_FAILURE(0, CORBA::COMPLETED_NO);
    bl = Bindings(m_done ? kListed : 10, kListed);
    m_done = true;
    return bl->length() > 0;
  }
  void destroy() override {}

  static CosNaming::BindingList* Bindings(int from, int to) {
    auto* list = new CosNaming::BindingList;
    list->length(static_cast<CORBA::ULong>(to - from));
    for (int i = from; i < to; ++i) {
      CosNaming::Binding& b = (*list)[static_cast<CORBA::ULong>(i - from)];
      b.binding_name.length(1);
      b.binding_name[0].id = ("Item" + std::to_string(i)).c_str();
      b.binding_name[0].kind = "svc";
      b.binding_type = CosNaming::nobject;
    }
    return list;
  }

 private:
  std::atomic<int>* m_breaks;
  bool m_done = false;
};

class ListingContext : public POA_CosNaming::NamingContext {
 public:
  // `object` is what every name resolves to; with `outer`, the context
  // lists just one context "Sub" instead of the items.
  ListingContext(CORBA::Object_ptr object, bool outer)
      : m_object(CORBA::Object::_duplicate(object)), m_outer(outer) {}
  void BreakNextListing() { m_breaks = 1; }

  void bind(const CosNaming::Name&, CORBA::Object_ptr) override {}
  void rebind(const CosNaming::Name&, CORBA::Object_ptr) override {}
  void bind_context(const CosNaming::Name&, CosNaming::NamingContext_ptr) override {}
  void rebind_context(const CosNaming::Name&, CosNaming::NamingContext_ptr) override {}
  CORBA::Object_ptr resolve(const CosNaming::Name&) override {
    return CORBA::Object::_duplicate(m_object);
  }
  void unbind(const CosNaming::Name&) override {}
  CosNaming::NamingContext_ptr new_context() override { return CosNaming::NamingContext::_nil(); }
  CosNaming::NamingContext_ptr bind_new_context(const CosNaming::Name&) override { return _this(); }
  void destroy() override {}
  void list(CORBA::ULong, CosNaming::BindingList_out bl,
            CosNaming::BindingIterator_out bi) override {
    if (m_outer) {
      bl = new CosNaming::BindingList(1);
      bl->length(1);
      (*bl)[0].binding_name.length(1);
      (*bl)[0].binding_name[0].id = "Sub";
      (*bl)[0].binding_name[0].kind = "";
      (*bl)[0].binding_type = CosNaming::ncontext;
      bi = CosNaming::BindingIterator::_nil();
      return;
    }
    bl = BreakingIterator::Bindings(0, 10);
    BreakingIterator* iterator = new BreakingIterator(&m_breaks);
    PortableServer::ObjectId_var id = nstest::TestPoa()->activate_object(iterator);
    iterator->_remove_ref();
    CORBA::Object_var ref = nstest::TestPoa()->id_to_reference(id);
    bi = CosNaming::BindingIterator::_narrow(ref);
  }

 private:
  CORBA::Object_var m_object;
  bool m_outer;
  std::atomic<int> m_breaks{0};
};

// The IIOP port of a reference served by the test ORB.
int PortOf(CORBA::Object_ptr object) {
  CORBA::String_var text = nstest::TestOrb()->object_to_string(object);
  const std::string hex(text.in() + 4);  // after "IOR:"
  std::vector<CORBA::Octet> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<CORBA::Octet>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  cdrEncapsulationStream stream(bytes.data(), static_cast<CORBA::ULong>(bytes.size()), 1);
  IOP::IOR ior;
  ior <<= stream;
  for (CORBA::ULong i = 0; i < ior.profiles.length(); ++i) {
    if (ior.profiles[i].tag != IOP::TAG_INTERNET_IOP) continue;
    IIOP::ProfileBody body;
    IIOP::unmarshalProfile(ior.profiles[i], body);
    return body.address.port;
  }
  return -1;
}

// The management server of this process, set up once: the servants belong
// to the POA, which deletes them when the ORB is destroyed at exit.
struct Server {
  CountingContext* root;
  CountingFactory* factory;
  ListingContext* listing;
  CORBA::Object_var listingRef;
  std::u16string key;  // "127.0.0.1:PORT"
};

Server& TheServer() {
  static Server server = [] {
    PortableServer::POA_ptr poa = nstest::TestPoa();
    Server s;
    s.root = new CountingContext(CORBA::Object_var(LiveObject()));
    PortableServer::ObjectId_var rootId = poa->activate_object(s.root);
    s.root->_remove_ref();
    CORBA::Object_var rootRef = poa->id_to_reference(rootId);
    s.factory = new CountingFactory(rootRef);
    CORBA::Object_var insObject = nstest::TestOrb()->resolve_initial_references("omniINSPOA");
    PortableServer::POA_var ins = PortableServer::POA::_narrow(insObject);
    PortableServer::ObjectId_var factoryId = PortableServer::string_to_ObjectId("TEVSFactory");
    ins->activate_object_with_id(factoryId, s.factory);
    s.factory->_remove_ref();
    PortableServer::POAManager_var manager = ins->the_POAManager();
    manager->activate();
    s.listing = new ListingContext(CORBA::Object_var(LiveObject()), false);
    PortableServer::ObjectId_var listingId = poa->activate_object(s.listing);
    s.listing->_remove_ref();
    CORBA::Object_var inner = poa->id_to_reference(listingId);
    ListingContext* outer = new ListingContext(inner, true);
    PortableServer::ObjectId_var outerId = poa->activate_object(outer);
    outer->_remove_ref();
    s.listingRef = poa->id_to_reference(outerId);
    s.key = U16("127.0.0.1:" + std::to_string(PortOf(rootRef)));
    return s;
  }();
  return server;
}

// Ways of raising each error code from the server.
std::function<void()> Raise(uint32_t code) {
  const CosNaming::Name name = nstest::ParseName(kRoot);
  switch (code) {
    case NS_ERR_COMM_FAILURE:
      return [] { throw CORBA::COMM_FAILURE(0, CORBA::COMPLETED_NO); };
    case NS_ERR_ALREADY_BOUND:
      return [] { throw NC::AlreadyBound(); };
    case NS_ERR_INVALID_NAME:
      return [] { throw NC::InvalidName(); };
    case NS_ERR_NOT_FOUND:
      return [name] { throw NC::NotFound(NC::missing_node, name); };
  }
  ADD_FAILURE() << "no way to raise code " << code;
  return [] {};
}

// A function under test: its name, the naming operation each attempt
// calls, the error codes that operation can bring back from the server
// (the user exceptions it declares; the server cannot send others), the
// calls of the operation that a second attempt makes after a first attempt
// broke off, and the call itself (true on success).
struct Function {
  const char* name;
  const char* operation;
  std::set<uint32_t> codes;
  int callsAfterBreak;
  std::function<bool(NSHandle)> call;
};

const NCKey& RetryContext() {
  static const NCKey key = Key(kRoot);
  return key;
}

const Function kFunctions[] = {
    {"NS_Register",
     "bind",
     {NS_ERR_ALREADY_BOUND, NS_ERR_INVALID_NAME, NS_ERR_NOT_FOUND},
     1,
     [](NSHandle h) {
       NCKey name = Key("Obj", "svc");
       return NS_Register(h, &RetryContext(), &name, LiveObject()) == 1;
     }},
    {"NS_Reregister",
     "rebind",
     {NS_ERR_INVALID_NAME, NS_ERR_NOT_FOUND},
     1,
     [](NSHandle h) {
       NCKey name = Key("Obj", "svc");
       return NS_Reregister(h, &RetryContext(), &name, LiveObject()) == 1;
     }},
    {"NS_Unregister",
     "unbind",
     {NS_ERR_INVALID_NAME, NS_ERR_NOT_FOUND},
     1,
     [](NSHandle h) {
       NCKey name = Key("Obj", "svc");
       return NS_Unregister(h, &RetryContext(), &name) == 1;
     }},
    {"NS_Rename",
     "rename",
     {NS_ERR_ALREADY_BOUND, NS_ERR_INVALID_NAME, NS_ERR_NOT_FOUND},
     1,
     [](NSHandle h) {
       NCKey from = Key("Obj", "svc"), to = Key("Renamed", "svc");
       return NS_Rename(h, &RetryContext(), &from, &to) == 1;
     }},
    // The bulk functions replay the one registration made when the handle
    // connected (Retry.Registered.svc).
    {"NS_ReregisterAll",
     "rebind",
     {NS_ERR_INVALID_NAME, NS_ERR_NOT_FOUND},
     1,
     [](NSHandle h) { return NS_ReregisterAll(h); }},
    // The name whose unbind broke off is sent again by the second attempt.
    {"NS_UnregisterAll",
     "unbind",
     {NS_ERR_INVALID_NAME, NS_ERR_NOT_FOUND},
     1,
     [](NSHandle h) { return NS_UnregisterAll(h); }},
    {"NS_FindNSItems",
     "resolve",
     {NS_ERR_INVALID_NAME, NS_ERR_NOT_FOUND},
     1,
     [](NSHandle h) {
       NCKey pattern = Key(std::string(kRoot) + ".Obj", "svc");
       Naming_Context_Info* items = nullptr;
       uint32_t count = 0;
       const bool found = NS_FindNSItems(h, &EmptyKey(), &pattern, &items, &count) == 1;
       NS_Release(&items);
       return found;
     }},
};

// What goes wrong, and what the function must then do.
struct Fault {
  const char* name;
  uint32_t code;   // the error code of the first attempt's failure
  int failures;    // failing calls of the operation (-1: every call)
  bool result;     // the function's result
  int attempts;    // calls of the operation that reach the server
  int reconnects;  // newService calls during the function
};

// NotEmpty (36) is missing: only destroy declares it, which none of these
// functions calls, so no name server can answer them with it.
const Fault kFaults[] = {
    // A broken connection: one reconnect, one more attempt, whose outcome
    // is the function's, whether it succeeds or breaks off again.
    {"BrokenOnce", NS_ERR_COMM_FAILURE, 1, true, 2, 1},
    {"BrokenAlways", NS_ERR_COMM_FAILURE, -1, false, 2, 1},
    // No factory when the function starts (the handle is disconnected with
    // code 44): the first attempt reaches nobody, then one reconnect and
    // one attempt, again whether it succeeds or breaks off.
    {"NoFactoryThenSuccess", NS_ERR_NO_FACTORY, 0, true, 1, 1},
    {"NoFactoryThenBroken", NS_ERR_NO_FACTORY, -1, false, 1, 1},
    // Answers of the name server itself: no reconnect, no second attempt
    // (which would succeed, since the server fails once only).
    {"AlreadyBound", NS_ERR_ALREADY_BOUND, 1, false, 1, 0},
    {"InvalidName", NS_ERR_INVALID_NAME, 1, false, 1, 0},
    {"NotFound", NS_ERR_NOT_FOUND, 1, false, 1, 0},
};

struct Case {
  Function function;
  Fault fault;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.function.name << "/" << c.fault.name; }

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Function& f : kFunctions) {
    for (Fault fault : kFaults) {
      if (fault.code != NS_ERR_COMM_FAILURE && fault.code != NS_ERR_NO_FACTORY &&
          f.codes.count(fault.code) == 0)
        continue;
      // Withdrawing what is not bound leaves it as wanted: not bound.
      if (std::string(f.name) == "NS_UnregisterAll" && fault.code == NS_ERR_NOT_FOUND)
        fault.result = true;
      if (fault.code == NS_ERR_COMM_FAILURE) {
        // A second attempt with nothing left to send succeeds.
        fault.attempts = 1 + f.callsAfterBreak;
        if (f.callsAfterBreak == 0) fault.result = true;
      }
      cases.push_back({f, fault});
    }
  }
  return cases;
}

class RetryRule : public ::testing::TestWithParam<Case> {};

TEST_P(RetryRule, CountsReconnectsAndAttempts) {
  const Function& function = GetParam().function;
  const Fault& fault = GetParam().fault;
  Server& server = TheServer();
  server.factory->Refuse(false);
  server.root->Reset();

  Handle handle(server.key);
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
  NCKey registered = Key("Registered", "svc");
  ASSERT_EQ(NS_Register(handle, &RetryContext(), &registered, LiveObject()), 1);

  if (fault.code == NS_ERR_NO_FACTORY) {
    // Break the connection, and let the reconnect find no factory.
    server.factory->Refuse(true);
    // (A search records nothing that the bulk functions would replay.)
    server.root->FailNext("resolve", Raise(7), 1);
    NCKey all = Key("%");
    Naming_Context_Info* items = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(NS_FindNSItems(handle, &RetryContext(), &all, &items, &count), 0);
    ASSERT_EQ(GetLastError(handle).code, NS_ERR_NO_FACTORY);
    server.factory->Refuse(false);
  }
  server.root->Reset();
  server.factory->Reset();
  // After no factory, the retried attempt fails (if at all) with a broken
  // connection, which must not lead to a further reconnect.
  const uint32_t raised = fault.code == NS_ERR_NO_FACTORY ? NS_ERR_COMM_FAILURE : fault.code;
  server.root->FailNext(function.operation, Raise(raised), fault.failures);

  EXPECT_EQ(function.call(handle), fault.result);
  EXPECT_EQ(server.root->Calls(function.operation), fault.attempts) << function.operation;
  EXPECT_EQ(server.factory->Services(), fault.reconnects);
  if (!fault.result) {
    EXPECT_EQ(GetLastError(handle).code, raised) << GetLastError(handle).text;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RetryRule, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.function.name) + "_" +
                                  info.param.fault.name;
                         });

// A search that breaks off after collecting part of its results is
// retried after one reconnect; the second attempt starts from an empty
// list, so nothing is reported twice.
TEST(SearchRetry, SecondAttemptStartsFromAnEmptyList) {
  Server& server = TheServer();
  server.factory->Refuse(false);
  Handle handle(server.key);
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
  server.root->SetChild(server.listingRef);
  server.listing->BreakNextListing();
  server.factory->Reset();

  NCKey pattern = Key(std::string(kRoot) + ".%", "svc");
  Naming_Context_Info* items = nullptr;
  uint32_t count = 0;
  EXPECT_EQ(NS_FindNSItems(handle, &EmptyKey(), &pattern, &items, &count), 1)
      << GetLastError(handle).text;
  EXPECT_EQ(server.factory->Services(), 1);  // the retry did happen
  std::multiset<std::string> ids;
  for (uint32_t i = 0; i < count; ++i) ids.insert(Ascii(items[i].id));
  NS_Release(&items);
  std::set<std::string> expected;
  for (int i = 0; i < kListed; ++i)
    expected.insert(std::string(kRoot) + ".Sub.Item" + std::to_string(i));
  EXPECT_EQ(std::multiset<std::string>(expected.begin(), expected.end()), ids);
  server.root->SetChild(CORBA::Object::_nil());
}

// The name server is killed and restarted (forgetting every binding)
// under a connected handle: the next registration still succeeds.
TEST(Retry, ServerRestartedUnderTheHandle) {
  nstest::NsServer server;
  Handle handle(IiopKey(server.port()));
  ASSERT_EQ(handle.initResult(), 1);
  server.Kill();
  server.Start();
  NCKey name = Key("After.Restart");
  EXPECT_EQ(NS_Register(handle, &EmptyKey(), &name, LiveObject()), 1) << GetLastError(handle).text;
  CORBA::Object_var bound = ResolveRaw(server, "After/Restart/" + Pid() + "/emptynodeid");
  EXPECT_FALSE(CORBA::is_nil(bound));
}

// A handle that never connected reconnects before its second attempt.
TEST(Retry, NotConnectedHandleConnectsOnItsNextCall) {
  const int port = nstest::FreeLoopbackPort();
  Handle handle(IiopKey(port));
  ASSERT_EQ(handle.initResult(), 0);
  nstest::NsServer::Options options;
  options.port = port;
  nstest::NsServer server(options);
  NCKey name = Key("Late");
  EXPECT_EQ(NS_Register(handle, &EmptyKey(), &name, CORBA::Object::_nil()), 1)
      << GetLastError(handle).text;
  CORBA::Object_var bound = ResolveRaw(server, "Late");
  EXPECT_TRUE(IsContext(bound));
}

}  // namespace
