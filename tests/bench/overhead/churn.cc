// Churn: one handle registers and withdraws names that are each used once,
// as a long-running process whose services come and go does. Reports the
// client's heap after `total` such names against the heap after the first
// thousand: what the handle keeps must follow the live registrations, not
// every name it ever used.
#include <malloc.h>
#include <omniORB4/CORBA.h>

#include <stdexcept>

#include "rows.h"

namespace nsbench {

namespace {

double HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

}  // namespace

void RunChurn(const Env& env, size_t total, Report& report) {
  const size_t base = 1000;
  if (total <= base) return;
  const NCKey context = Key("BenchChurn" + env.tag);
  NSHandle handle = OpenHandle(env);
  // A few registrations stay, as a process keeps its own services.
  for (size_t i = 0; i < 10; ++i) {
    const NCKey kept = Key(Numbered("kept", i), "svc");
    NS_Register(handle, &context, &kept, CORBA::Object::_duplicate(env.object));
  }
  double atBase = 0;
  for (size_t i = 0; i < total; ++i) {
    if (i == base) atBase = HeapInUse();
    const NCKey name = Key(Numbered("churn", i), "svc");
    if (NS_Register(handle, &context, &name, CORBA::Object::_duplicate(env.object)) != 1 ||
        NS_Unregister(handle, &context, &name) != 1)
      throw std::runtime_error("a churned name was not registered and withdrawn");
  }
  const double atEnd = HeapInUse();
  const std::string at = std::to_string(total);
  report.figures.push_back({"client heap after " + at + " churned names vs after 1000",
                            atEnd / atBase, "x",
                            std::to_string(static_cast<long long>(atEnd - atBase)) +
                                " B more; each name registered and withdrawn once"});
  NS_TermNameService(&handle);
}

}  // namespace nsbench
