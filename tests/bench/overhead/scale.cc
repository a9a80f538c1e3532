// Registration at scale: one handle registers many names (each against a
// raw bind of another name in the same context). Reports the client's
// memory per registration, the cost of the last registrations against
// the cost around the thousandth, and the cost curve.
#include <malloc.h>
#include <omniORB4/CORBA.h>
#include <unistd.h>

#include <cstdio>

#include "paired.h"
#include "rows.h"

namespace nsbench {

namespace {

struct Memory {
  double heap = 0;  // bytes in use in the main arena plus mmapped blocks
  double rss = 0;   // resident set, bytes
};

Memory MeasureMemory() {
  Memory m;
  const struct mallinfo2 info = mallinfo2();
  m.heap = static_cast<double>(info.uordblks + info.hblkhd);
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  m.rss = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
  return m;
}

// The median of the samples just before registration `at` (a window of
// up to 500).
double WindowMedian(const Samples& s, size_t at) {
  const size_t window = at < 1000 ? at / 2 : 500;
  return s.Slice(at - window, at).Median();
}

}  // namespace

void RunScale(const Env& env, size_t total, Report& report) {
  const size_t base = 1000;
  if (total <= base) return;
  const std::string context = "BenchScale" + env.tag;
  const NCKey contextKey = Key(context);
  NSHandle handle = OpenHandle(env);
  NCKey nameKey = {};
  CosNaming::Name rawName;
  Memory atBase;
  PairRow row{"register at scale", "bind", {}, {}, {}};
  RunPairs(
      row, total, env.phaseSeconds * 4, 1,
      [&](size_t i) {
        if (i == base) atBase = MeasureMemory();
        nameKey = Key(Numbered("scalename", i), "svc");  // 16 characters
        rawName = ObjectName(env, context, Numbered("scaleraw__", i), "svc");
      },
      [&](size_t) {
        return NS_Register(handle, &contextKey, &nameKey, CORBA::Object::_duplicate(env.object)) ==
               1;
      },
      [&](size_t) {
        env.root->bind(rawName, env.object);
        return true;
      });
  const Memory atEnd = MeasureMemory();
  const size_t done = row.library.Count();
  const double added = static_cast<double>(done - base);
  const std::string at = std::to_string(done);
  report.figures.push_back({"client heap per registration at " + at,
                            (atEnd.heap - atBase.heap) / added, "B",
                            "mallinfo2 growth from 1000 to " + at + ", names <= 16 chars"});
  report.figures.push_back({"client RSS per registration at " + at,
                            (atEnd.rss - atBase.rss) / added, "B",
                            "resident set growth over the same registrations"});
  const double libBase = WindowMedian(row.library, base);
  const double rawBase = WindowMedian(row.rawCalls, base);
  const double libEnd = WindowMedian(row.library, done);
  const double rawEnd = WindowMedian(row.rawCalls, done);
  report.figures.push_back({"register cost at " + at + " vs 1000 (library)", libEnd / libBase, "x",
                            std::to_string(libEnd) + " us vs " + std::to_string(libBase) + " us"});
  report.figures.push_back({"bind cost at " + at + " vs 1000 (raw)", rawEnd / rawBase, "x",
                            std::to_string(rawEnd) + " us vs " + std::to_string(rawBase) + " us"});
  report.figures.push_back({"library/raw at " + at + " vs at 1000",
                            (libEnd / rawEnd) / (libBase / rawBase), "x",
                            "the library's own share as registrations grow"});
  for (size_t point : {size_t{1000}, size_t{2000}, size_t{5000}, size_t{10000}, size_t{20000},
                       size_t{50000}, size_t{100000}, size_t{200000}, size_t{500000}}) {
    if (point > done) break;
    report.curve.push_back(
        {point, WindowMedian(row.library, point), WindowMedian(row.rawCalls, point)});
  }
  if (report.curve.empty() || report.curve.back().registrations != done)
    report.curve.push_back({done, libEnd, rawEnd});
  NS_TermNameService(&handle);
}

}  // namespace nsbench
