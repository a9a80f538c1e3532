// tutorial: a first program with nsclient. It publishes one object of its
// own as Tutorial.Hello, finds it, resolves it and withdraws it, and
// prints the session's events.
//   tutorial <server key>            for example: tutorial 127.0.0.1:6400
#include <chrono>
#include <cstdio>
#include <cstring>
#include <nsclient/nsclient.hpp>

// The object to publish. A real server publishes its own servants; this
// one answers every request with NO_IMPLEMENT, but it is alive.
class Hello : public PortableServer::DynamicImplementation {
 public:
  void invoke(CORBA::ServerRequest_ptr) override { throw CORBA::NO_IMPLEMENT(); }
  char* _primary_interface(const PortableServer::ObjectId&, PortableServer::POA_ptr) override {
    return CORBA::string_dup("IDL:tutorial/Hello:1.0");
  }
  CORBA::Boolean _is_a(const char* id) override {
    return std::strcmp(id, "IDL:tutorial/Hello:1.0") == 0 ||
           std::strcmp(id, "IDL:omg.org/CORBA/Object:1.0") == 0;
  }
};

// Publishes, finds, resolves and withdraws.
int Run(CORBA::ORB_ptr orb, const char* serverKey) {
  CORBA::Object_var rootPoa = orb->resolve_initial_references("RootPOA");
  PortableServer::POA_var poa = PortableServer::POA::_narrow(rootPoa);
  PortableServer::POAManager_var(poa->the_POAManager())->activate();
  Hello servant;
  PortableServer::ObjectId_var id = poa->activate_object(&servant);
  CORBA::Object_var hello = poa->id_to_reference(id);

  int status = 0;
  try {
    // Settings in code win over the environment (NSCLIENT_*), which wins
    // over the defaults. The background thread keeps the registrations in
    // place when the name server restarts, and tells of it through
    // on_event.
    nsclient::Options options;
    options.call_timeout = std::chrono::milliseconds(3000);
    options.on_event = [](const nsclient::Event& event) {
      if (event.kind == nsclient::Event::Kind::connected)
        std::printf("event: connected to %s\n", event.server.c_str());
      if (event.kind == nsclient::Event::Kind::restored)
        std::printf("event: restored %u names\n", event.count);
    };
    nsclient::Session session(orb, serverKey, options);
    std::printf("connected: %s\n", session.connected() ? "yes" : "no");

    const nsclient::Path context("Tutorial"), name("Hello");
    session.register_object(context, name, hello);
    std::printf("registered Tutorial.Hello\n");

    // "%" matches any run of characters: the object is bound as
    // Hello.<process id>.<node id>.
    for (const nsclient::Match& match : session.find(context, {"Hello%", "%"})) {
      std::printf("found Tutorial.%s\n", match.path.id_utf8().c_str());
      // resolve() takes an exact path: what find reported.
      CORBA::Object_var same = session.resolve(context, match.path);
      std::printf("resolved: %s\n", same->_is_equivalent(hello) ? "the same object" : "another");
    }

    session.unregister(context, name);
    std::printf("unregistered Tutorial.Hello\n");
  } catch (const nsclient::error& e) {  // leaving the block ended the session
    // what() names the operation and the path, then the library's text.
    std::fprintf(stderr, "tutorial: error %d: %s\n", e.code().value(), e.what());
    status = 1;
  }
  poa->deactivate_object(id);
  return status;
}

int main(int argc, char** argv) {
  // -ORBnativeCharCodeSet UTF-8: names are UTF-8 on the wire; omniORB's default is ISO-8859-1.
  const char* options[][2] = {{"nativeCharCodeSet", "UTF-8"}, {nullptr, nullptr}};
  CORBA::ORB_var orb = CORBA::ORB_init(argc, argv, "omniORB4", options);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <server key>\n", argv[0]);
    return 2;
  }
  const int status = Run(orb, argv[1]);
  orb->destroy();
  return status;
}
