// Exported functions that do nothing but keep their place in the interface.
#include "manager.h"
#include "nsclient.h"
#include "trace.h"

void NS_PrintNameServerContent(void) {}

int NS_AddNextContext(void) {
  STRACE(2, NSDLL_SRC, "NS_AddNextContext(): no effect");
  return 0;
}
