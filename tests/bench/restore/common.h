// What the parts of the restore benchmark share: the monotonic clock in
// milliseconds (the same in every process of the machine, so the driver
// can compare its times with its clients' logs), the names a client
// registers, and order statistics.
#ifndef NSRESTORE_COMMON_H
#define NSRESTORE_COMMON_H

#include <omniORB4/CORBA.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace nsrestore {

// CLOCK_MONOTONIC in milliseconds.
inline double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SleepMs(double ms);

// A library setting from the environment as the library reads it (plain
// decimal), or `fallback`.
long EnvMs(const char* name, long fallback);

// The registrations of one client process: names "R_000000".. of kind
// "svc" in the dotted context `context` ("Bench.Storm.P007").
struct ClientNames {
  std::string context;
  int count = 0;
  std::string pid;   // the client's process id, bound below each name
  std::string node;  // its node id, the last component
};

// "R_<i>" zero-padded to six digits.
std::string RegName(int i);
// The components of the dotted context path, as the library binds them.
CosNaming::Name ContextName(const std::string& dotted);
// The object binding the library makes for registration i:
// context / R_i.svc / pid / node.
CosNaming::Name ObjectName(const ClientNames& names, int i);

// Median (the lower middle of an even count) and maximum; 0 for none.
double Median(std::vector<double> values);
double Max(const std::vector<double>& values);

}  // namespace nsrestore

#endif
