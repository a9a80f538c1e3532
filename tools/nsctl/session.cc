// ORB initialisation with bounded remote calls, the choice of server key
// and the connected library handle.
#include "session.h"

#include <cstdlib>

#include "decimal.h"
#include "errors.h"
#include "key_check.h"
#include "paths.h"
#include "text.h"

namespace nsctl {

// The call timeout in ms from NSCLIENT_CALL_TIMEOUT_MS; malformed or
// non-positive values give the default.
long CallTimeoutMs() {
  const char* text = std::getenv("NSCLIENT_CALL_TIMEOUT_MS");
  long value = 0;
  if (text == nullptr || !ParseDecimal(text, value) || value <= 0 || value > 3600000) return 10000;
  return value;
}

namespace {

bool HasOrbOption(const std::vector<std::string>& orbArgs, const std::string& name) {
  for (size_t i = 0; i < orbArgs.size(); i += 2)
    if (orbArgs[i] == name) return true;
  return false;
}

// True when the ORB has a NameService initial reference (an -ORBInitRef,
// -ORBDefaultInitRef or configuration file entry). Builds the reference
// only; nothing is contacted for a corbaloc or corbaname reference.
bool HasInitialNameService(CORBA::ORB_ptr orb) {
  try {
    CORBA::Object_var ref = orb->resolve_initial_references("NameService");
    return !CORBA::is_nil(ref);
  } catch (const CORBA::ORB::InvalidName&) {
    return false;
  } catch (const CORBA::NO_RESOURCES& e) {
    return e.minor() != omni::NO_RESOURCES_InitialRefNotFound;
  } catch (const CORBA::Exception&) {
    return true;  // the library reports what is wrong with it
  }
}

}  // namespace

CORBA::ORB_ptr InitOrb(const std::vector<std::string>& orbArgs) {
  std::vector<std::string> args = {"nsctl"};
  args.insert(args.end(), orbArgs.begin(), orbArgs.end());
  // Names are UTF-8 on the wire: the library writes UTF-8 bytes, and a
  // UTF-8 ORB passes them as they are to a server that speaks UTF-8 (and
  // converts them for one that does not) instead of taking them for
  // ISO-8859-1 characters.
  if (!HasOrbOption(orbArgs, "-ORBnativeCharCodeSet")) {
    args.push_back("-ORBnativeCharCodeSet");
    args.push_back("UTF-8");
  }
  const std::string timeout = std::to_string(CallTimeoutMs());
  for (const char* option : {"-ORBclientCallTimeOutPeriod", "-ORBclientConnectTimeOutPeriod"}) {
    if (HasOrbOption(orbArgs, option)) continue;
    args.push_back(option);
    args.push_back(timeout);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  try {
    CORBA::ORB_ptr orb = CORBA::ORB_init(argc, argv.data());
    if (argc > 1) {
      CORBA::release(orb);
      throw UsageError("", std::string("omniORB does not take the option '") + argv[1] + "'");
    }
    return orb;
  } catch (const CORBA::Exception& e) {
    throw UsageError("", std::string("omniORB refused the -ORB options (") + e._name() + ")");
  }
}

ServerKey ChooseServerKey(const Invocation& inv) {
  if (inv.serverGiven) return {inv.server, "--server"};
  const char* env = std::getenv("NSCLIENT_SERVER");
  if (env != nullptr && *env != '\0') return {env, "NSCLIENT_SERVER"};
  return {"", "initial reference"};
}

Session::Session(const Invocation& inv, bool startThread) : m_key(ChooseServerKey(inv)) {
  if (m_key.key.empty() && !HasInitialNameService(inv.orb)) {
    throw Unsuccessful(
        "no name server given: name one with --server KEY (for example --server "
        "host:port or --server iiop://host:port/NameService), the environment variable "
        "NSCLIENT_SERVER, or -ORBInitRef NameService=corbaloc:iiop:host:port/NameService");
  }
  const std::u16string key = ToUtf16(m_key.key);
  const int ok =
      NS_InitNameService(CORBA::ORB::_duplicate(inv.orb), &m_handle, key.c_str(), startThread);
  if (!ok) {
    const Failure library = LastErrorOf(m_handle, "");
    NS_TermNameService(&m_handle);
    if (m_key.key.empty())
      throw ConnectionFailure(
          library.code(),
          "cannot connect through the initial reference NameService: " +
              std::string(library.what()),
          library.code() != NS_ERR_SYSTEM_EXCEPTION ||
              std::string(library.what()).find("TRANSIENT") != std::string::npos);
    // The cause in the operator's terms, then the key tried, then the
    // library's own text.
    const KeyDiagnosis why = DiagnoseServerKey(inv.orb, m_key.key, CallTimeoutMs());
    std::string text = "cannot connect: ";
    if (!why.cause.empty()) text += why.cause + "; ";
    text += "server key '" + m_key.key + "' (" + m_key.source + "): " + library.what();
    // Worth waiting for only when the library saw no server (a refusal of
    // this client, NO_PERMISSION, stays a refusal).
    const uint32_t code = library.code();
    const bool noServer =
        code == NS_ERR_COMM_FAILURE || code == NS_ERR_NO_FACTORY || code == NS_ERR_NOT_CONNECTED ||
        (code == NS_ERR_SYSTEM_EXCEPTION && text.find("TRANSIENT") != std::string::npos);
    throw ConnectionFailure(code, text, why.worthWaiting && noServer);
  }
}

Session::~Session() { NS_TermNameService(&m_handle); }

CosNaming::NamingContext_ptr Session::Root() {
  NCKey empty{};
  Naming_Context_Info* items = nullptr;
  uint32_t count = 0;
  if (!NS_FindNSItems(m_handle, &empty, &empty, &items, &count))
    throw LastErrorOf(m_handle, "cannot reach the root context");
  CORBA::Object_var root =
      count > 0 ? CORBA::Object::_duplicate(items[0].object) : CORBA::Object::_nil();
  NS_Release(&items);
  CosNaming::NamingContext_var context;
  try {
    context = CosNaming::NamingContext::_narrow(root);
  } catch (const CORBA::Exception& e) {
    throw FromCorba(e, "cannot reach the root context");
  }
  if (CORBA::is_nil(context)) throw Failure(NS_ERR_CANNOT_PROCEED, "the root is no naming context");
  return context._retn();
}

}  // namespace nsctl
