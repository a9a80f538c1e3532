// Exported functions that do nothing but keep their place in the interface.
#include "manager.h"
#include "nsclient.h"
#include "trace.h"

void NS_PrintNameServerContent(void) {}

int NS_AddNextContext(void) {
  SOFT_ASSERT(false, NSDLL_SRC, "false");
  return 0;
}
