// "%" wildcard matching: greedy, backtracking only to the last "%", so a
// match costs at most O(pattern length x candidate length) steps.
#include "query.h"

bool SQueryString::like(const SWCharString& candidate) const {
  const std::u16string& p = m_pattern.str();
  const std::u16string& s = candidate.str();
  size_t pi = 0, si = 0;
  size_t starP = std::u16string::npos;  // index of the last "%" seen
  size_t starS = 0;                     // candidate index it was tried at
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == u'%') {
      starP = pi++;
      starS = si;
    } else if (pi < p.size() && FoldCase(p[pi]) == FoldCase(s[si])) {
      ++pi;
      ++si;
    } else if (starP != std::u16string::npos) {
      pi = starP + 1;  // let the last "%" swallow one more character
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == u'%') ++pi;
  return pi == p.size();
}
