// publish_demo_layer: publish_demo written with the C++ layer (nsclient.hpp).
// It publishes a few objects of its own under dotted naming paths, finds
// them again with a "%" pattern, publishes one again, renames one,
// withdraws them and ends its session.
//
//   publish_demo_layer <server key> [<show command>]
//
// The arguments are those of publish_demo. Failed steps are reported through
// std::error_code; a failure the demo does not expect ends it through
// nsclient::error.
#include <cstdio>
#include <cstdlib>
#include <nsclient.hpp>
#include <string>
#include <system_error>
#include <vector>

namespace {

// A stand-in for the server's real objects: it answers every request
// with NO_IMPLEMENT but is alive, so references to it pass a validity check.
class DemoObject : public PortableServer::DynamicImplementation {
 public:
  void invoke(CORBA::ServerRequest_ptr) override { throw CORBA::NO_IMPLEMENT(); }
  char* _primary_interface(const PortableServer::ObjectId&, PortableServer::POA_ptr) override {
    return CORBA::string_dup("IDL:demo.nsclient.org/Demo/Service:1.0");
  }
};

struct Publication {
  nsclient::Path context;  // the context the name lives in
  nsclient::Path name;
};

std::string Text(const nsclient::Path& path) {
  return path.kind().empty() ? path.id_utf8() : path.id_utf8() + " (" + path.kind_utf8() + ")";
}

}  // namespace

int main(int argc, char** argv) {
  CORBA::ORB_var orb = CORBA::ORB_init(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <server key> [<show command>]\n", argv[0]);
    return 2;
  }
  const char* showCommand = argc == 3 ? argv[2] : nullptr;
  int failures = 0;
  auto step = [&failures](bool ok, const std::string& what, const std::string& detail) {
    std::printf("%-58s %s\n", what.c_str(), ok ? "ok" : ("FAILED (" + detail + ")").c_str());
    std::fflush(stdout);
    if (!ok) ++failures;
  };
  auto show = [showCommand] {
    if (showCommand == nullptr) return;
    std::fflush(stdout);
    if (std::system(showCommand) != 0) std::printf("    (could not show the content)\n");
  };

  // Objects of this process.
  CORBA::Object_var poaObject = orb->resolve_initial_references("RootPOA");
  PortableServer::POA_var poa = PortableServer::POA::_narrow(poaObject);
  PortableServer::POAManager_var manager = poa->the_POAManager();
  manager->activate();
  auto newObject = [&poa] {
    DemoObject* servant = new DemoObject;
    PortableServer::ObjectId_var id = poa->activate_object(servant);
    servant->_remove_ref();
    return CORBA::Object_var(poa->id_to_reference(id));
  };

  try {
    const std::vector<Publication> publications = {{"Demo.Services", {"Printer", "svc"}},
                                                   {"Demo.Services", {"Scanner", "svc"}},
                                                   {"Demo.Archive", {"Store", "db"}}};

    std::error_code ec;
    nsclient::Session session(orb, argv[1], true, ec);
    step(!ec, "Session " + std::string(argv[1]), ec.message());
    if (ec) {
      session.close();
      orb->destroy();
      return 1;
    }
    const std::string server = session.server();
    if (!server.empty()) std::printf("    connected to server %s\n", server.c_str());

    // Each object is bound under its path plus this process's id and the
    // node's authentication id. The session duplicates what it passes on:
    // the reference stays this program's.
    for (const Publication& p : publications) {
      CORBA::Object_var object = newObject();
      session.register_object(p.context, p.name, object, ec);
      step(!ec, "register_object " + p.context.id_utf8() + "." + Text(p.name), ec.message());
    }
    show();

    // Everything below "Demo", whatever its name and kind.
    const nsclient::Path demo("Demo"), everything("%", "%");
    std::vector<nsclient::Match> found = session.find(demo, everything, ec);
    step(!ec && found.size() == publications.size(), "find Demo \"%\"",
         ec ? ec.message() : std::to_string(found.size()) + " found");
    for (const nsclient::Match& match : found) {
      const bool alive = session.check(match.object, ec);
      std::printf("    %-40s %s %s\n", match.path.id_utf8().c_str(),
                  match.is_context ? "context" : "object ", alive ? "alive" : "not reachable");
    }

    // Publishing a name again is refused; reregister replaces the binding.
    const nsclient::Path services("Demo.Services"), printer("Printer", "svc");
    session.register_object(services, printer, newObject(), ec);
    step(ec == NS_ERR_ALREADY_BOUND, "register_object Demo.Services.Printer again is refused",
         "it gave: " + ec.message());
    std::printf("    error %d: %s\n", ec.value(), ec.message().c_str());
    session.reregister(services, printer, newObject(), ec);
    step(!ec, "reregister Demo.Services.Printer (new object)", ec.message());

    // Renaming moves the binding and what the session remembers of it.
    const nsclient::Path scanner("Scanner", "svc"), copier("Copier", "svc");
    session.rename(services, scanner, copier, ec);
    step(!ec, "rename Demo.Services.Scanner -> Demo.Services.Copier", ec.message());
    show();

    // A name that was never published: the error code says why.
    session.unregister(services, "Plotter", ec);
    step(ec == NS_ERR_NOT_FOUND, "unregister Demo.Services.Plotter is refused",
         "it gave: " + ec.message());
    std::printf("    error %d: %s\n", ec.value(), ec.message().c_str());

    // From here on every step must succeed: the throwing overloads.
    session.unregister(services, printer);
    step(true, "unregister Demo.Services.Printer", "");
    session.unregister(services, copier);
    step(true, "unregister Demo.Services.Copier", "");
    session.unregister("Demo.Archive", {"Store", "db"});
    step(true, "unregister Demo.Archive.Store", "");
    show();
    found = session.find(demo, everything);
    step(found.empty(), "find Demo \"%\" after unregistering",
         std::to_string(found.size()) + " still found");

    session.close();
    step(!session.is_open(), "close", "");
  } catch (const nsclient::error& e) {
    step(false, "unexpected failure",
         "error " + std::to_string(e.code().value()) + ": " + e.what());
  }
  orb->destroy();
  std::printf("%s\n", failures == 0 ? "publish_demo_layer: all steps succeeded"
                                    : "publish_demo_layer: some steps failed");
  return failures == 0 ? 0 : 1;
}
