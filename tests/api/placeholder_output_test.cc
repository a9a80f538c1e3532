// The placeholder functions have no effect, and write nothing to the
// process's standard error either (tracing is off).
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "api_support.h"

namespace {

using namespace apitest;

// What `call` writes to file descriptor 2.
template <typename Call>
std::string StandardErrorOf(Call&& call) {
  std::fflush(stderr);
  FILE* capture = std::tmpfile();
  if (capture == nullptr) return "<no capture file>";
  const int saved = dup(STDERR_FILENO);
  dup2(fileno(capture), STDERR_FILENO);
  call();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text;
  std::rewind(capture);
  for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
  std::fclose(capture);
  return text;
}

TEST(Placeholders, HaveNoEffectAndWriteNothing) {
  ScopedEnv env;
  env.Unset("NSCLIENT_TRACE");
  env.Unset("NSCLIENT_TRACE_FILE");
  int added = -1;
  EXPECT_EQ(StandardErrorOf([&] { added = NS_AddNextContext(); }), "");
  EXPECT_EQ(added, 0);
  EXPECT_EQ(StandardErrorOf([] { NS_PrintNameServerContent(); }), "");
}

}  // namespace
