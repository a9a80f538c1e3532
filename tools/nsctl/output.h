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
// One JSON document on one line (JSON lines), flushed.
void PrintJsonLine(const Json& document);
// The document of a command that did not succeed:
// {"error": {"code": N, "text": "..."}} with the library's code N, and
// "usage": true for a usage error (code 0: the library reported nothing).
void PrintErrorDocument(uint32_t code, const std::string& text, bool usage = false);
// One text line on stdout, flushed.
void PrintLine(const std::string& line);

// Columns a terminal gives UTF-8 text: two for East Asian wide characters
// and emoji, none for combining marks and joiners, one for the rest.
size_t DisplayWidth(const std::string& text);

}  // namespace nsctl

#endif
