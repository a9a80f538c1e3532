// Clock, environment settings, names and order statistics of the restore
// benchmark.
#include "common.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace nsrestore {

void SleepMs(double ms) {
  // Zero or negative durations return at once without sleeping.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

// The whole text must be a non-negative decimal number. "12ms" and "-5" both fall back, because
// trailing characters or a sign below zero fail the final check.
long EnvMs(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == 0) return fallback;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  return *end == 0 && value >= 0 ? value : fallback;
}

// The number is zero-padded to six digits, so 42 gives "R_000042"; values of 1,000,000 or more
// just grow longer.
std::string RegName(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "R_%06d", i);
  return text;
}

CosNaming::Name ContextName(const std::string& dotted) {
  CosNaming::Name name;
  size_t start = 0;
  // `<=` keeps empty segments. "a..b" gives three components, "a." gives "a" and an empty one, and
  // "" gives a single empty component.
  while (start <= dotted.size()) {
    size_t dot = dotted.find('.', start);
    if (dot == std::string::npos) dot = dotted.size();
    CORBA::ULong n = name.length();
    name.length(n + 1);
    name[n].id = dotted.substr(start, dot - start).c_str();
    name[n].kind = "";
    start = dot + 1;
  }
  return name;
}

// Appends the registration name with kind "svc", then the pid and node as components with empty
// kinds. For context "a.b" and i=3 this gives a/b/R_000003.svc/pid/node.
CosNaming::Name ObjectName(const ClientNames& names, int i) {
  CosNaming::Name name = ContextName(names.context);
  CORBA::ULong n = name.length();
  name.length(n + 3);
  name[n].id = RegName(i).c_str();
  name[n].kind = "svc";
  name[n + 1].id = names.pid.c_str();
  name[n + 1].kind = "";
  name[n + 2].id = names.node.c_str();
  name[n + 2].kind = "";
  return name;
}

// The sorted copy is indexed at (n−1)/2, which is the lower middle for even counts: {1,2,3,4}
// gives 2. Empty input gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[(values.size() - 1) / 2];
}

double Max(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

}  // namespace nsrestore
