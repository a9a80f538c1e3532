// Printing and writing the figures.
#include "report.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace nsrestore {
namespace {

// NaN prints as "-". Whole values below 1e12 print with no decimals, and anything else prints with
// one: 42 gives "42" and 3.14 gives "3.1".
std::string Value(double v) {
  char text[64];
  if (std::isnan(v)) return "-";
  if (v == std::floor(v) && std::fabs(v) < 1e12)
    std::snprintf(text, sizeof text, "%.0f", v);
  else
    std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// Each double quote is doubled inside the surrounding quotes, so a"b is written as "a""b".
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

void Report::Add(const std::string& section, const std::string& name, double value,
                 const std::string& unit, const std::string& note) {
  m_figures.push_back({section, name, value, unit, note});
}

// A section heading is printed whenever a figure's section differs from the one before it, so a
// section added in two separate runs of figures is printed twice.
void Report::Print() const {
  std::string section;
  for (const Figure& f : m_figures) {
    if (f.section != section) {
      section = f.section;
      std::printf("\n%s\n", section.c_str());
    }
    std::printf("  %-46s %12s %-8s %s\n", f.name.c_str(), Value(f.value).c_str(), f.unit.c_str(),
                f.note.c_str());
  }
  std::fflush(stdout);
}

bool Report::WriteCsv(const std::string& path) const {
  std::vector<std::string> rows;
  for (const Figure& f : m_figures) {
    // The value is left unquoted, and a NaN value is left empty so the column stays numeric.
    rows.push_back(Quoted(f.section) + "," + Quoted(f.name) + "," +
                   (std::isnan(f.value) ? std::string() : Value(f.value)) + "," + Quoted(f.unit) +
                   "," + Quoted(f.note));
  }
  return nsrestore::WriteCsv(path, "section,figure,value,unit,note", rows);
}

bool WriteCsv(const std::string& path, const std::string& header,
              const std::vector<std::string>& rows) {
  std::ofstream out(path);
  out << header << "\n";
  for (const std::string& row : rows) out << row << "\n";
  // Returns false when the file cannot be opened or a write fails, because the stream's state
  // after the flush reflects every earlier write.
  return static_cast<bool>(out.flush());
}

}  // namespace nsrestore
