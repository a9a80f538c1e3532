// Helpers of the interface tests.
#include "api_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace apitest {

// Each byte becomes one code unit, so only ASCII text maps faithfully.
std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string Ascii(const std::u16string& text) {
  std::string out;
  // Any unit at 0x80 or above becomes '?', so non-ASCII text cannot be compared exactly.
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

NCKey Key(const std::string& id, const std::string& kind) {
  NCKey key;
  std::memset(&key, 0, sizeof key);
  // Stopping at i + 1 < MAX keeps the last byte zero from the memset, so the id and kind are
  // always terminated. Longer text is cut to MAX - 1 characters.
  for (size_t i = 0; i < id.size() && i + 1 < MAX_NCKEY_ID_LENGTH; ++i) key.id[i] = id[i];
  for (size_t i = 0; i < kind.size() && i + 1 < MAX_NCKEY_KIND_LENGTH; ++i) key.kind[i] = kind[i];
  return key;
}

const NCKey& EmptyKey() {
  // Built once, on first use.
  static const NCKey empty = Key("");
  return empty;
}

std::u16string IorKey(const nstest::NameServer& server) {
  CosNaming::NamingContext_var root = server.Root();
  // The stringified IOR of the server's root context, for tests that reach the server by
  // reference.
  CORBA::String_var ior = nstest::TestOrb()->object_to_string(root);
  return U16(ior.in());
}

std::u16string IiopKey(int port, const std::string& objectKey) {
  return U16("iiop://127.0.0.1:" + std::to_string(port) + "/" + objectKey);
}

LastError GetLastError(NSHandle handle) {
  LastError error;
  char16_t buffer[512];
  // The text is filled in only when NS_GetLastError returns 1; otherwise it stays empty while the
  // code is still kept.
  if (NS_GetLastError(handle, &error.code, buffer, 512) == 1) error.text = Ascii(buffer);
  return error;
}

CORBA::ORB_ptr OrbRef() { return CORBA::ORB::_duplicate(nstest::TestOrb()); }

Handle::Handle(const std::u16string& key, bool startThread) {
  m_initResult = NS_InitNameService(OrbRef(), &m_handle, key.c_str(), startThread);
}

Handle::~Handle() {
  // A handle whose initialisation gave none is not terminated.
  if (m_handle != nullptr) NS_TermNameService(&m_handle);
}

bool IsContext(CORBA::Object_ptr object) {
  if (CORBA::is_nil(object)) return false;
  // _narrow may ask the object remotely whether it is a naming context, so a dead reference gives
  // false.
  CosNaming::NamingContext_var context = CosNaming::NamingContext::_narrow(object);
  return !CORBA::is_nil(context);
}

CORBA::Object_ptr ResolveRaw(const nstest::NameServer& server, const std::string& name) {
  // Bounded, so that asking a frozen server fails the test instead of
  // hanging it.
  CosNaming::NamingContext_var unbounded = server.Root();
  CORBA::Object_var bounded = nstest::WithCallTimeout(unbounded, std::chrono::seconds(10));
  CosNaming::NamingContext_var root = CosNaming::NamingContext::_unchecked_narrow(bounded);
  // Only one retry: a second COMM_FAILURE is rethrown, and any other exception goes straight to
  // the test.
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
  // The tag makes each reference distinct; string_to_object only builds the reference and contacts
  // nothing.
  return nstest::TestOrb()->string_to_object(("corbaloc:iiop:1.2@127.0.0.1:1/" + tag).c_str());
}

CORBA::Object_ptr LiveObject() { return nstest::IdleObject(); }

std::string Pid() { return std::to_string(getpid()); }

bool Stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // rfind finds the last ')', so a command name containing ')' does not shift the parse. In "1234
  // (nameserv) T ..." the state letter sits two characters after it, and 'T' means stopped.
  const size_t paren = all.rfind(')');
  return paren != std::string::npos && paren + 2 < all.size() && all[paren + 2] == 'T';
}

ScopedEnv::ScopedEnv(std::initializer_list<std::pair<const char*, std::string>> values) {
  for (const auto& v : values) Set(v.first, v.second);
}

ScopedEnv::~ScopedEnv() {
  // Restoring in reverse order, together with Remember keeping only the first value per name, puts
  // back the value each variable had before this object touched it.
  for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
    if (it->second)
      setenv(it->first.c_str(), it->second->c_str(), 1);
    else
      unsetenv(it->first.c_str());
  }
}

void ScopedEnv::Remember(const char* name) {
  // A name already saved is not saved again, so setting it twice still restores the original
  // value.
  for (const auto& saved : m_saved)
    if (saved.first == name) return;
  const char* value = getenv(name);
  m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
}

void ScopedEnv::Set(const char* name, const std::string& value) {
  Remember(name);
  setenv(name, value.c_str(), 1);
}

void ScopedEnv::Unset(const char* name) {
  Remember(name);
  unsetenv(name);
}

void FreezeUntilStopped(nstest::NameServer& server) {
  server.Freeze();
  // ASSERT_TRUE in a void helper returns from this helper only; callers that must stop check
  // HasFatalFailure.
  ASSERT_TRUE(nstest::WaitFor([&] { return Stopped(server.pid()); }, std::chrono::seconds(10)));
}

std::string FactoryKey(const nstest::NameServer& server) {
  return "127.0.0.1:" + std::to_string(server.port());
}

std::string ReachedServer(NSHandle handle) {
  char16_t buffer[256] = {};
  // "?" stands for a failed call, so it can never equal a real server name.
  if (!NS_GetCMSName(handle, buffer, 256)) return "?";
  return Ascii(buffer);
}

bool RegisteredAt(const nstest::NameServer& server, const std::string& path) {
  std::string name = path;
  // Dots become slashes for ParseName, then the lookup is made under path/<pid>/emptynodeid.
  std::replace(name.begin(), name.end(), '.', '/');
  CORBA::Object_var found = ResolveRaw(server, name + "/" + Pid() + "/emptynodeid");
  return !CORBA::is_nil(found);
}

SearchResult FindItems(NSHandle handle, const std::string& context, const std::string& id,
                       const std::string& kind) {
  NCKey contextKey = Key(context);
  NCKey pattern = Key(id, kind);
  Naming_Context_Info* items = nullptr;
  uint32_t count = 0;
  SearchResult found;
  found.result = NS_FindNSItems(handle, &contextKey, &pattern, &items, &count);
  // The error code is read right after the search, before any other call on the handle can replace
  // it.
  found.code = GetLastError(handle).code;
  for (uint32_t i = 0; i < count; ++i) {
    // Each item becomes "id|kind|c" for a context or "id|kind|o" for an object. Sorting makes the
    // result independent of the server's order.
    found.items.push_back(Ascii(items[i].id) + "|" + Ascii(items[i].kind) +
                          (items[i].isContext ? "|c" : "|o"));
  }
  std::sort(found.items.begin(), found.items.end());
  // Release is called even when nothing was found, with whatever `items` holds then.
  NS_Release(&items);
  return found;
}

bool FileState::SameFileAs(const FileState& other) const {
  // Comparing the inode and the nanosecond mtime also catches a rewrite that leaves the content
  // the same.
  return exists == other.exists && content == other.content && inode == other.inode &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

std::string ClusterCachePath() {
  const char* path = getenv("NSCLIENT_CLUSTER_CACHE");
  return path ? path : "";
}

FileState ReadFileState(const std::string& path) {
  FileState state;
  struct stat st;
  // An empty path or a failed stat returns the default-constructed state.
  if (path.empty() || stat(path.c_str(), &st) != 0) return state;
  state.exists = true;
  state.inode = st.st_ino;
  state.modified = st.st_mtim;
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  state.content = text.str();
  return state;
}

nstest::ProgramResult NameClt(const nstest::NameServer& server,
                              const std::vector<std::string>& args) {
  // -ORBInitRef points nameclt at this server's root, so it lists that server and no configured
  // one.
  std::vector<std::string> argv = {nstest::FindProgram("nameclt"), "-advanced", "-ORBInitRef",
                                   "NameService=" + server.RootCorbaloc()};
  argv.insert(argv.end(), args.begin(), args.end());
  return nstest::RunProgram(argv);
}

std::vector<std::string> NameCltLines(const nstest::NameServer& server, const std::string& name) {
  std::vector<std::string> args = {"list"};
  if (!name.empty()) args.push_back(name);
  const nstest::ProgramResult listed = NameClt(server, args);
  // A failure becomes a single marker line, so any comparison with the expected lines fails and
  // shows the exit code.
  if (listed.exitCode != 0)
    return {"<nameclt failed: exit " + std::to_string(listed.exitCode) + ">"};
  std::vector<std::string> lines;
  std::istringstream in(listed.output);
  std::string line;
  // Empty lines are dropped and the rest sorted, so the server's listing order does not matter.
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace apitest
