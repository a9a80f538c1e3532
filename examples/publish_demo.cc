// publish_demo: what a server process does with nsclient. It publishes a
// few objects of its own under dotted naming paths, finds them again with
// a "%" pattern, checks them, withdraws them and ends its service handle.
//
//   publish_demo <name service>
//
// <name service> is a stringified reference of the name server's root
// context ("IOR:...") or a corbaloc URL for it, which the demo turns into
// an IOR first: the library's server keys are IORs, iiop keys, or server
// and cluster names, not corbaloc URLs.
#include <nsclient.h>
#include <nskey.h>
#include <unistd.h>

#include <cstdio>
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

// Creates every context along a dotted path, from the top down. A level
// that exists already is refused as already bound, which is fine here.
void MakeContexts(NSHandle handle, const std::string& path) {
  size_t end = 0;
  do {
    end = path.find('.', end + 1);
    const std::string level = path.substr(0, end);
    const size_t dot = level.rfind('.');
    NCKey context = Key(dot == std::string::npos ? "" : level.substr(0, dot));
    NCKey name = Key(dot == std::string::npos ? level : level.substr(dot + 1));
    NS_Register(handle, &context, &name, CORBA::Object::_nil());
  } while (end != std::string::npos);
}

struct Publication {
  std::string context;  // dotted path of the context the name lives in
  std::string name;
};

}  // namespace

int main(int argc, char** argv) {
  CORBA::ORB_var orb = CORBA::ORB_init(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <IOR:... | corbaloc:...>\n", argv[0]);
    return 2;
  }
  int failures = 0;
  auto step = [&failures](bool ok, const std::string& what, const std::string& detail) {
    std::printf("%-58s %s\n", what.c_str(), ok ? "ok" : ("FAILED (" + detail + ")").c_str());
    if (!ok) ++failures;
  };

  // The server key: an IOR of the name server's root context.
  CORBA::Object_var nameService = orb->string_to_object(argv[1]);
  CORBA::String_var ior = orb->object_to_string(nameService);
  const std::u16string serverKey = Utf16(ior.in());

  // Objects of this process.
  CORBA::Object_var poaObject = orb->resolve_initial_references("RootPOA");
  PortableServer::POA_var poa = PortableServer::POA::_narrow(poaObject);
  PortableServer::POAManager_var manager = poa->the_POAManager();
  manager->activate();
  const std::vector<Publication> publications = {
      {"Demo.Services", "Printer"}, {"Demo.Services", "Scanner"}, {"Demo.Archive", "Store"}};
  std::vector<CORBA::Object_var> objects;
  for (size_t i = 0; i < publications.size(); ++i) {
    DemoObject* servant = new DemoObject;
    PortableServer::ObjectId_var id = poa->activate_object(servant);
    servant->_remove_ref();
    objects.emplace_back(poa->id_to_reference(id));
  }

  NSHandle handle = nullptr;
  const bool connected =
      NS_InitNameService(CORBA::ORB::_duplicate(orb), &handle, serverKey.c_str(), false);
  step(connected, "NS_InitNameService (IOR key)", LastError(handle));
  if (!connected) {
    NS_TermNameService(&handle);
    orb->destroy();
    return 1;
  }

  // An object is bound under its path plus two more names, this process's
  // id and the node's authentication id. The name server does not create
  // missing contexts on the way, so a new context is made for every level
  // (NS_Register with a nil object); "already bound" just means it exists.
  const std::string pid = std::to_string(getpid());
  for (const Publication& p : publications)
    MakeContexts(handle, p.context + "." + p.name + "." + pid);
  for (size_t i = 0; i < publications.size(); ++i) {
    NCKey context = Key(publications[i].context), name = Key(publications[i].name);
    const bool ok =
        NS_Register(handle, &context, &name, CORBA::Object::_duplicate(objects[i].in()));
    step(ok, "NS_Register " + publications[i].context + "." + publications[i].name,
         LastError(handle));
  }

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

  // A name that was never published: the error record says why.
  NCKey services = Key("Demo.Services"), missing = Key("Plotter");
  const bool unexpected = NS_Unregister(handle, &services, &missing);
  step(!unexpected, "NS_Unregister Demo.Services.Plotter is refused", "it succeeded");
  std::printf("    %s\n", LastError(handle).c_str());

  for (const Publication& p : publications) {
    NCKey context = Key(p.context), name = Key(p.name);
    step(NS_Unregister(handle, &context, &name), "NS_Unregister " + p.context + "." + p.name,
         LastError(handle));
  }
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
