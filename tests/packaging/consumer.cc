// An outside program built only from the installed headers and the flags of
// pkg-config: it exercises the calls that need no name server and exits 0
// when every result is the documented one.
#include <nsclient.h>
#include <nskey.h>

#include <cstdio>

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "consumer: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main(int argc, char** argv) {
  CORBA::ORB_var orb = CORBA::ORB_init(argc, argv);

  NS_PrintNameServerContent();
  Check(NS_AddNextContext() == 0, "NS_AddNextContext returns 0");
  Check(NS_InitNameService(CORBA::ORB::_duplicate(orb), nullptr, u"", false) == 0,
        "NS_InitNameService without an out-pointer fails");
  Check(NS_DuplicateNameService(nullptr) == nullptr, "NS_DuplicateNameService(null) is null");

  NSHandle handle = nullptr;
  Check(NS_TermNameService(nullptr) == 0, "NS_TermNameService(null pointer) fails");
  Check(NS_TermNameService(&handle) == 1, "NS_TermNameService of a null handle succeeds");
  NS_ReleaseNameService(&handle);

  static NCKey empty;  // zero-filled: empty path, empty kind
  Naming_Context_Info* items = reinterpret_cast<Naming_Context_Info*>(&empty);
  uint32_t count = 7;
  Check(NS_FindNSItems(nullptr, &empty, &empty, &items, &count) == 0,
        "NS_FindNSItems with a null handle fails");
  Check(items == nullptr && count == 0, "NS_FindNSItems clears its out-parameters");
  Check(NS_Release(nullptr) == 0, "NS_Release(null pointer) fails");
  Check(NS_Release(&items) == 1, "NS_Release of a null array succeeds");
  Check(!NS_ReregisterAll(nullptr) && !NS_UnregisterAll(nullptr),
        "bulk functions fail for a null handle");

  orb->destroy();
  if (failures == 0) std::printf("consumer: all calls answered as documented\n");
  return failures == 0 ? 0 : 1;
}
