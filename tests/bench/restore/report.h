// The figures of a run: printed as one table on stdout and written as
// bench-results/restore_bench.csv; detail tables (per cycle, per process,
// per second) go to their own CSV files.
#ifndef NSRESTORE_REPORT_H
#define NSRESTORE_REPORT_H

#include <string>
#include <vector>

namespace nsrestore {

struct Figure {
  std::string section;
  std::string name;
  double value;
  std::string unit;
  std::string note;
};

class Report {
 public:
  void Add(const std::string& section, const std::string& name, double value,
           const std::string& unit, const std::string& note = "");
  void Print() const;
  bool WriteCsv(const std::string& path) const;

 private:
  std::vector<Figure> m_figures;
};

// Writes a CSV file: `header` then `rows` (already comma-separated).
bool WriteCsv(const std::string& path, const std::string& header,
              const std::vector<std::string>& rows);

}  // namespace nsrestore

#endif
