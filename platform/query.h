// SQueryString: "%" wildcard patterns. "%" matches any run of characters,
// "." included; matching ignores case; every other character is literal.
#ifndef NSCLIENT_PLATFORM_QUERY_H
#define NSCLIENT_PLATFORM_QUERY_H

#include "swstring.h"

class SQueryString {
 public:
  explicit SQueryString(const SWCharString& pattern) : m_pattern(pattern) {}
  // True when the whole candidate matches the pattern.
  bool like(const SWCharString& candidate) const;

 private:
  SWCharString m_pattern;
};

#endif
