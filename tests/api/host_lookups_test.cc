// Host names are looked up once per handle and name, when a key is set or
// a server is reached, and never while a failure is judged: a search that
// meets a frozen server's context compares addresses it already knows.
// The lookups the library makes are counted by a getaddrinfo of this test
// program, which every call of the process goes through and which passes
// each call on to the system's.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "api_support.h"

namespace {

std::mutex g_mutex;
std::vector<std::string> g_libraryLookups;  // guarded by g_mutex

bool CalledFromTheLibrary(const void* caller) {
  Dl_info info;
  return dladdr(caller, &info) != 0 && info.dli_fname != nullptr &&
         std::string(info.dli_fname).find("libnsclient") != std::string::npos;
}

// The host names the library looked up since the last call.
std::vector<std::string> TakeLibraryLookups() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<std::string> taken;
  taken.swap(g_libraryLookups);
  return taken;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int getaddrinfo(const char* node,
                                                                  const char* service,
                                                                  const struct addrinfo* hints,
                                                                  struct addrinfo** res) {
  using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  if (CalledFromTheLibrary(__builtin_return_address(0))) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_libraryLookups.push_back(node != nullptr ? node : "");
  }
  return real(node, service, hints, res);
}

namespace {

using namespace apitest;

constexpr int kTimeoutMs = 1500;

TEST(HostLookups, OncePerNameAndNeverWhileJudgingAFailure) {
  ScopedEnv env{{"NSCLIENT_CALL_TIMEOUT_MS", std::to_string(kTimeoutMs)}};
  nstest::NsServer::Options byName;
  byName.host = "localhost";  // its references and registry entry say "localhost"
  nstest::NsServer named(byName);
  nstest::NsServer numeric;  // says "127.0.0.1"
  nstest::NsServer foreign;

  Handle handle(U16(FactoryKey(numeric)));
  ASSERT_EQ(handle.initResult(), 1) << GetLastError(handle).text;
  EXPECT_EQ(TakeLibraryLookups(), std::vector<std::string>{}) << "a numeric key was looked up";

  // A new key by host name: its name is looked up once, however often the
  // key is compared and normalised, and the server's own references and
  // entry, which give the same name, add none.
  const std::string key = "localhost:" + std::to_string(named.port());
  ASSERT_EQ(NS_Reconnect(handle, U16(key).c_str()), 1) << GetLastError(handle).text;
  EXPECT_EQ(TakeLibraryLookups(), std::vector<std::string>{"localhost"});

  // A search meets the context of a frozen server: the failure is judged
  // with the addresses known, the context left out.
  CosNaming::NamingContext_var root = named.Root();
  CosNaming::NamingContext_var foreignRoot = foreign.Root();
  root->bind_context(nstest::ParseName("Hosts/Foreign"), foreignRoot);
  NCKey context = Key("Hosts"), local = Key("Local");
  ASSERT_EQ(NS_Register(handle, &context, &local, LiveObject()), 1) << GetLastError(handle).text;
  FreezeUntilStopped(foreign);
  TakeLibraryLookups();
  const SearchResult found = FindItems(handle, "", "Hosts.%", "%");
  foreign.Thaw();
  EXPECT_EQ(found.result, 1) << "code " << found.code;
  EXPECT_EQ(found.items, std::vector<std::string>{"Hosts.Local." + Pid() + ".emptynodeid||o"});
  EXPECT_EQ(TakeLibraryLookups(), std::vector<std::string>{})
      << "host names were looked up while a failure was judged";
}

}  // namespace
