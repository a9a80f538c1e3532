// FUZZ_CHECK: a property a fuzz target holds its input to. A failed check
// names itself on stderr and aborts, which libFuzzer reports as a crash and
// saves the input.
#ifndef NSCLIENT_TESTS_FUZZ_CHECK_H
#define NSCLIENT_TESTS_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

#endif
