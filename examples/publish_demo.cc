// publish_demo: what a server process does with nsclient. It publishes a
// few objects of its own under dotted naming paths, finds them again with
// a "%" pattern, publishes one again, renames one, withdraws them and ends
// its service handle.
//
//   publish_demo <server key> [<show command>]
//
// <server key> is any key the library accepts: a server name "host:port",
// "iiop://host:port/NameService" or "IOR:...". After every step that
// changes the name server, <show command> (when given) is run to show the
// name server's content.
#include <nsclient.h>
#include <nskey.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Converts ASCII or UTF-8 text to UTF-16 for the interface; the demo only
// uses ASCII names.
std::u16string Utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

NCKey Key(const std::string& id, const std::string& kind = "") {
  NCKey key{};
  std::u16string wid = Utf16(id), wkind = Utf16(kind);
  wid.copy(key.id, MAX_NCKEY_ID_LENGTH - 1);
  wkind.copy(key.kind, MAX_NCKEY_KIND_LENGTH - 1);
  return key;
}

std::string LastError(NSHandle handle) {
  uint32_t code = 0;
  char16_t text[512] = {};
  if (!NS_GetLastError(handle, &code, text, 512)) return "no error record";
  return "error " + std::to_string(code) + ": " + Narrow(text);
}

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
  std::string context;  // dotted path of the context the name lives in
  std::string name;
  std::string kind;
};

}  // namespace

int main(int argc, char** argv) {
  CORBA::ORB_var orb = CORBA::ORB_init(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <server key> [<show command>]\n", argv[0]);
    return 2;
  }
  const std::u16string serverKey = Utf16(argv[1]);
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
    return poa->id_to_reference(id);
  };
  const std::vector<Publication> publications = {{"Demo.Services", "Printer", "svc"},
                                                 {"Demo.Services", "Scanner", "svc"},
                                                 {"Demo.Archive", "Store", "db"}};

  NSHandle handle = nullptr;
  const bool connected =
      NS_InitNameService(CORBA::ORB::_duplicate(orb), &handle, serverKey.c_str(), true);
  step(connected, "NS_InitNameService " + std::string(argv[1]), LastError(handle));
  if (!connected) {
    NS_TermNameService(&handle);
    orb->destroy();
    return 1;
  }
  char16_t server[256] = {};
  if (NS_GetCMSName(handle, server, 256) && server[0] != 0)
    std::printf("    connected to server %s\n", Narrow(server).c_str());

  // Each object is bound under its path plus this process's id and the
  // node's authentication id.
  for (const Publication& p : publications) {
    NCKey context = Key(p.context), name = Key(p.name, p.kind);
    step(NS_Register(handle, &context, &name, newObject()),
         "NS_Register " + p.context + "." + p.name + " (" + p.kind + ")", LastError(handle));
  }
  show();

  // Everything below "Demo", whatever its name and kind.
  NCKey demo = Key("Demo"), pattern = Key("%", "%");
  Naming_Context_Info* items = nullptr;
  uint32_t count = 0;
  const bool found = NS_FindNSItems(handle, &demo, &pattern, &items, &count);
  step(found && count == publications.size(), "NS_FindNSItems Demo \"%\"",
       found ? std::to_string(count) + " found" : LastError(handle));
  for (uint32_t i = 0; i < count; ++i) {
    const bool alive = NS_CheckValidity(handle, CORBA::Object::_duplicate(items[i].object));
    std::printf("    %-40s %s %s\n", Narrow(items[i].id).c_str(),
                items[i].isContext ? "context" : "object ", alive ? "alive" : "not reachable");
  }
  NS_Release(&items);

  // Publishing a name again replaces whatever is bound there.
  NCKey services = Key("Demo.Services");
  NCKey printer = Key("Printer", "svc");
  step(NS_Register(handle, &services, &printer, newObject()) == 0,
       "NS_Register Demo.Services.Printer again is refused", "it succeeded");
  std::printf("    %s\n", LastError(handle).c_str());
  step(NS_Reregister(handle, &services, &printer, newObject()),
       "NS_Reregister Demo.Services.Printer (new object)", LastError(handle));

  // Renaming moves the binding and what the handle remembers of it.
  NCKey scanner = Key("Scanner", "svc"), copier = Key("Copier", "svc");
  step(NS_Rename(handle, &services, &scanner, &copier),
       "NS_Rename Demo.Services.Scanner -> Demo.Services.Copier", LastError(handle));
  show();

  // A name that was never published: the error record says why.
  NCKey missing = Key("Plotter");
  step(NS_Unregister(handle, &services, &missing) == 0,
       "NS_Unregister Demo.Services.Plotter is refused", "it succeeded");
  std::printf("    %s\n", LastError(handle).c_str());

  step(NS_Unregister(handle, &services, &printer), "NS_Unregister Demo.Services.Printer",
       LastError(handle));
  step(NS_Unregister(handle, &services, &copier), "NS_Unregister Demo.Services.Copier",
       LastError(handle));
  NCKey archive = Key("Demo.Archive"), store = Key("Store", "db");
  step(NS_Unregister(handle, &archive, &store), "NS_Unregister Demo.Archive.Store",
       LastError(handle));
  show();
  count = 0;
  NS_FindNSItems(handle, &demo, &pattern, &items, &count);
  step(count == 0, "NS_FindNSItems Demo \"%\" after unregistering",
       std::to_string(count) + " still found");
  NS_Release(&items);

  step(NS_TermNameService(&handle) == 1 && handle == nullptr, "NS_TermNameService", "");
  orb->destroy();
  std::printf("%s\n", failures == 0 ? "publish_demo: all steps succeeded"
                                    : "publish_demo: some steps failed");
  return failures == 0 ? 0 : 1;
}
