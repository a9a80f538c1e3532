// Output for people and for scripts: aligned text columns on stdout, or
// one JSON document (nlohmann::json) on stdout.
#ifndef NSCTL_OUTPUT_H
#define NSCTL_OUTPUT_H

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace nsctl {

using Json = nlohmann::json;

// Rows of text columns; every column but the last is padded to its
// widest cell.
class Table {
 public:
  void Add(std::vector<std::string> row) { m_rows.push_back(std::move(row)); }
  bool Empty() const { return m_rows.empty(); }
  void Print() const;

 private:
  std::vector<std::vector<std::string>> m_rows;
};

// Writes a JSON document and a newline; invalid UTF-8 in names becomes
// U+FFFD instead of failing.
void PrintJson(const Json& document);
// One text line on stdout, flushed.
void PrintLine(const std::string& line);

// Display width of UTF-8 text (code points; enough for alignment of names).
size_t DisplayWidth(const std::string& text);

}  // namespace nsctl

#endif
