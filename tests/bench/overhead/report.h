// The benchmark's results: rows of library against raw samples, and single
// figures, printed as a table on stdout and written as CSV.
#ifndef NSBENCH_REPORT_H
#define NSBENCH_REPORT_H

#include <string>
#include <vector>

#include "stats.h"

namespace nsbench {

// One library call against the raw calls that do the same server work;
// samples in microseconds per operation.
struct PairRow {
  std::string name;
  std::string raw;
  Samples library;
  Samples rawCalls;
};

// A figure that is not a pair: a value with its unit and a note.
struct Figure {
  std::string name;
  double value;
  std::string unit;
  std::string note;
};

// One point of the cost curve: per-call microseconds at a registration count.
struct CurvePoint {
  size_t registrations;
  double library;
  double raw;
};

struct Report {
  std::vector<PairRow> rows;
  std::vector<Figure> figures;
  std::vector<CurvePoint> curve;

  void Print() const;
  // Writes rows and figures to `path`; false when it cannot be written.
  bool WriteCsv(const std::string& path) const;
  bool WriteCurveCsv(const std::string& path) const;
};

}  // namespace nsbench

#endif
