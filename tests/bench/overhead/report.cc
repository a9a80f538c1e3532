// The summary of the benchmark's runs: table and CSV output.
#include "report.h"

#include <algorithm>
#include <cstdio>

namespace nsbench {

namespace {

// A zero or negative denominator gives 0 instead of a division by zero.
double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

// Linear search by key; with no match a default item is appended, so rows keep the order of their
// first appearance, and the returned reference is valid only until the next append.
template <typename T, typename Key>
T& Slot(std::vector<T>& items, const Key& key, bool (*same)(const T&, const Key&)) {
  for (T& item : items)
    if (same(item, key)) return item;
  items.emplace_back();
  return items.back();
}

// Unused arguments are passed as zero; text beyond 127 characters is cut.
std::string Format(const char* format, double a, double b = 0, double c = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

// Sorts its own copy; an empty list returns a default Spread. For {3, 1, 2, 4} the median is (2 +
// 3) / 2 = 2.5, min 1, max 4.
Spread SpreadOf(std::vector<double> values) {
  Spread s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  s.min = values.front();
  s.max = values.back();
  return s;
}

// Merges one run by name: each row, figure and curve point gets this run's value appended to its
// list, one entry per run.
void Summary::Add(const Report& run) {
  ++m_runs;
  for (const PairRow& r : run.rows) {
    RowRuns& row = Slot<RowRuns, std::string>(
        m_rows, r.name, [](const RowRuns& x, const std::string& k) { return x.name == k; });
    row.name = r.name;
    row.raw = r.raw;
    // samples and hasPlain are overwritten by each run, so the table shows the last run's sample
    // count.
    row.samples = r.library.Count();
    row.hasPlain = r.rawPlain.Count() > 0;
    row.lib.push_back(r.library.Median());
    row.rawTimed.push_back(r.rawCalls.Median());
    // The ratio is taken per run from that run's medians; the table then shows the median of these
    // ratios, so runs at 1.1, 1.3 and 1.2 give 1.200x [1.100-1.300].
    row.ratio.push_back(Ratio(r.library.Median(), r.rawCalls.Median()));
    row.libP99.push_back(r.library.P99());
    row.rawP99.push_back(r.rawCalls.P99());
    if (row.hasPlain) {
      row.rawPlain.push_back(r.rawPlain.Median());
      row.ratioPlain.push_back(Ratio(r.library.Median(), r.rawPlain.Median()));
    }
  }
  for (const Figure& f : run.figures) {
    FigureRuns& figure = Slot<FigureRuns, std::string>(
        m_figures, f.name, [](const FigureRuns& x, const std::string& k) { return x.name == k; });
    figure.name = f.name;
    figure.unit = f.unit;
    // Unit and note are overwritten each run, so the last run's note is kept.
    figure.note = f.note;
    figure.values.push_back(f.value);
  }
  // Curve points match by registration count alone.
  for (const CurvePoint& p : run.curve) {
    CurveRuns& point = Slot<CurveRuns, size_t>(
        m_curve, p.registrations,
        [](const CurveRuns& x, const size_t& k) { return x.registrations == k; });
    point.registrations = p.registrations;
    point.lib.push_back(p.library);
    point.raw.push_back(p.raw);
    point.ratio.push_back(Ratio(p.library, p.raw));
  }
}

std::string Summary::Table() const {
  std::string out = "medians of " + std::to_string(m_runs) +
                    " runs, [lowest-highest run]; us per operation; raw: the same server "
                    "work with the library's call timeout, no t/o: without a timeout\n";
  char line[512];
  std::snprintf(line, sizeof line, "%-33s %5s %9s %9s %9s  %-22s %-22s\n", "operation", "n",
                "library", "raw", "no t/o", "library/raw", "library/no t/o");
  out += line;
  // Times are the median of the per-run medians; the spread in brackets is shown for the ratios
  // only.
  for (const RowRuns& r : m_rows) {
    const Spread ratio = SpreadOf(r.ratio);
    const Spread plain = SpreadOf(r.ratioPlain);
    const std::string ratioText = Format("%.3fx [%.3f-%.3f]", ratio.median, ratio.min, ratio.max);
    const std::string plainText =
        r.hasPlain ? Format("%.3fx [%.3f-%.3f]", plain.median, plain.min, plain.max) : "-";
    // Rows without a third side print "-" for its time and ratio.
    const std::string plainUs = r.hasPlain ? Format("%.1f", SpreadOf(r.rawPlain).median) : "-";
    std::snprintf(line, sizeof line, "%-33s %5zu %9.1f %9.1f %9s  %-22s %-22s\n", r.name.c_str(),
                  r.samples, SpreadOf(r.lib).median, SpreadOf(r.rawTimed).median, plainUs.c_str(),
                  ratioText.c_str(), plainText.c_str());
    out += line;
  }
  out += "  raw side of each row:\n";
  for (const RowRuns& r : m_rows) {
    std::snprintf(line, sizeof line, "    %-31s %s\n", r.name.c_str(), r.raw.c_str());
    out += line;
  }
  out += "\n";
  // Figures print the median of their per-run values with the lowest and highest run.
  for (const FigureRuns& f : m_figures) {
    const Spread s = SpreadOf(f.values);
    const std::string value = Format("%.3f [%.3f-%.3f]", s.median, s.min, s.max);
    std::snprintf(line, sizeof line, "%-50s %-26s %-3s %s\n", f.name.c_str(), value.c_str(),
                  f.unit.c_str(), f.note.c_str());
    out += line;
  }
  return out;
}

bool Summary::WriteCsv(const std::string& path) const {
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  std::fprintf(out,
               "row,n,runs,lib_us,lib_min_us,lib_max_us,raw_us,raw_min_us,raw_max_us,plain_us,"
               "ratio,ratio_min,ratio_max,ratio_plain,ratio_plain_min,ratio_plain_max,lib_p99_us,"
               "raw_p99_us\n");
  for (const RowRuns& r : m_rows) {
    const Spread lib = SpreadOf(r.lib), raw = SpreadOf(r.rawTimed), plain = SpreadOf(r.rawPlain);
    const Spread ratio = SpreadOf(r.ratio), ratioPlain = SpreadOf(r.ratioPlain);
    // The runs column counts the per-run medians collected for the row.
    std::fprintf(out, "\"%s\",%zu,%zu,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.4f,%.4f,%.4f,",
                 r.name.c_str(), r.samples, r.lib.size(), lib.median, lib.min, lib.max, raw.median,
                 raw.min, raw.max, plain.median, ratio.median, ratio.min, ratio.max);
    std::fprintf(out, "%.4f,%.4f,%.4f,%.3f,%.3f\n", ratioPlain.median, ratioPlain.min,
                 ratioPlain.max, SpreadOf(r.libP99).median, SpreadOf(r.rawP99).median);
  }
  // fclose's result is returned, so a write that fails at flush still reports failure.
  return std::fclose(out) == 0;
}

bool Summary::WriteFiguresCsv(const std::string& path) const {
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  std::fprintf(out, "figure,runs,median,min,max,unit,note\n");
  for (const FigureRuns& f : m_figures) {
    const Spread s = SpreadOf(f.values);
    std::fprintf(out, "\"%s\",%zu,%.4f,%.4f,%.4f,\"%s\",\"%s\"\n", f.name.c_str(), f.values.size(),
                 s.median, s.min, s.max, f.unit.c_str(), f.note.c_str());
  }
  return std::fclose(out) == 0;
}

bool Summary::WriteCurveCsv(const std::string& path) const {
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  std::fprintf(out,
               "registrations,lib_us,lib_min_us,lib_max_us,raw_us,raw_min_us,raw_max_us,ratio,"
               "ratio_min,ratio_max\n");
  for (const CurveRuns& p : m_curve) {
    const Spread lib = SpreadOf(p.lib), raw = SpreadOf(p.raw), ratio = SpreadOf(p.ratio);
    std::fprintf(out, "%zu,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.4f,%.4f,%.4f\n", p.registrations,
                 lib.median, lib.min, lib.max, raw.median, raw.min, raw.max, ratio.median,
                 ratio.min, ratio.max);
  }
  // A failed flush or close of the curve file makes the call return false.
  return std::fclose(out) == 0;
}

}  // namespace nsbench
