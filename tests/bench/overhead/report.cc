// Table and CSV output of the benchmark's results.
#include "report.h"

#include <cstdio>

namespace nsbench {

namespace {

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

}  // namespace

void Report::Print() const {
  std::printf("\n%-34s %6s %10s %10s %10s %10s %7s %7s\n", "operation (us per op)", "n", "lib med",
              "lib p99", "raw med", "raw p99", "ratio", "p99 r");
  for (const PairRow& r : rows) {
    std::printf("%-34s %6zu %10.1f %10.1f %10.1f %10.1f %6.3fx %6.3fx\n", r.name.c_str(),
                r.library.Count(), r.library.Median(), r.library.P99(), r.rawCalls.Median(),
                r.rawCalls.P99(), Ratio(r.library.Median(), r.rawCalls.Median()),
                Ratio(r.library.P99(), r.rawCalls.P99()));
  }
  std::printf("  raw side of each row:\n");
  for (const PairRow& r : rows) std::printf("    %-30s %s\n", r.name.c_str(), r.raw.c_str());
  std::printf("\n");
  for (const Figure& f : figures)
    std::printf("%-52s %12.3f %-8s %s\n", f.name.c_str(), f.value, f.unit.c_str(), f.note.c_str());
  std::fflush(stdout);
}

bool Report::WriteCsv(const std::string& path) const {
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  std::fprintf(out, "row,n,lib_median_us,lib_p99_us,raw_median_us,raw_p99_us,ratio,p99_ratio\n");
  for (const PairRow& r : rows) {
    std::fprintf(out, "\"%s\",%zu,%.3f,%.3f,%.3f,%.3f,%.4f,%.4f\n", r.name.c_str(),
                 r.library.Count(), r.library.Median(), r.library.P99(), r.rawCalls.Median(),
                 r.rawCalls.P99(), Ratio(r.library.Median(), r.rawCalls.Median()),
                 Ratio(r.library.P99(), r.rawCalls.P99()));
  }
  for (const Figure& f : figures)
    std::fprintf(out, "\"%s\",,%.4f,,,,,\"%s %s\"\n", f.name.c_str(), f.value, f.unit.c_str(),
                 f.note.c_str());
  return std::fclose(out) == 0;
}

bool Report::WriteCurveCsv(const std::string& path) const {
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  std::fprintf(out, "registrations,lib_median_us,raw_median_us\n");
  for (const CurvePoint& p : curve)
    std::fprintf(out, "%zu,%.3f,%.3f\n", p.registrations, p.library, p.raw);
  return std::fclose(out) == 0;
}

}  // namespace nsbench
