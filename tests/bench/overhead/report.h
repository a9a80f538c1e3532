// The benchmark's results: rows of library against raw samples, and single
// figures, of one run; and the summary over several runs (the median of
// the runs' medians with the lowest and highest of them), printed as a
// table and written as CSV.
#ifndef NSBENCH_REPORT_H
#define NSBENCH_REPORT_H

#include <string>
#include <vector>

#include "stats.h"

namespace nsbench {

// One library call against the raw calls that do the same server work;
// samples in microseconds per operation. `rawCalls` ran on references with
// the library's call timeout, `rawPlain` (when the row has it) on
// references without one.
struct PairRow {
  std::string name;
  std::string raw;
  Samples library;
  Samples rawCalls;
  Samples rawPlain;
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

// The results of one run.
struct Report {
  std::vector<PairRow> rows;
  std::vector<Figure> figures;
  std::vector<CurvePoint> curve;
};

// The median of some values with the lowest and the highest of them.
struct Spread {
  double median = 0;
  double min = 0;
  double max = 0;
};
Spread SpreadOf(std::vector<double> values);

// Every figure over all runs: each run contributes its medians (and its
// ratios of medians); the summary gives their median and spread.
class Summary {
 public:
  void Add(const Report& run);
  size_t Runs() const { return m_runs; }
  // The table, as printed and as the README shows it.
  std::string Table() const;
  // Rows, figures and the cost curve; false when a file cannot be written.
  bool WriteCsv(const std::string& path) const;
  bool WriteFiguresCsv(const std::string& path) const;
  bool WriteCurveCsv(const std::string& path) const;

 private:
  struct RowRuns {
    std::string name;
    std::string raw;
    size_t samples = 0;  // per run, the last run's
    bool hasPlain = false;
    std::vector<double> lib, rawTimed, rawPlain, ratio, ratioPlain, libP99, rawP99;
  };
  struct FigureRuns {
    std::string name;
    std::string unit;
    std::string note;  // the last run's
    std::vector<double> values;
  };
  struct CurveRuns {
    size_t registrations = 0;
    std::vector<double> lib, raw, ratio;
  };
  std::vector<RowRuns> m_rows;
  std::vector<FigureRuns> m_figures;
  std::vector<CurveRuns> m_curve;
  size_t m_runs = 0;
};

}  // namespace nsbench

#endif
