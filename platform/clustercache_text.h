// The text of the cluster cache file, apart from the file itself: reading
// and writing its lines, and splitting a member list into names.
//
// Format (UTF-8):
//   # nsclient cluster cache 1
//   <quoted cluster name>\t<member list>
//   ...
// Names are quoted with SocksHelpers::QuoteForRegistry; a member list is
// ";"-separated entries quoted the same way. Every line ends with "\n".
#ifndef NSCLIENT_PLATFORM_CLUSTERCACHE_TEXT_H
#define NSCLIENT_PLATFORM_CLUSTERCACHE_TEXT_H

#include <string>
#include <utility>
#include <vector>

#include "swstring.h"

// One cluster: its name (unquoted) and its member list (as stored).
using ClusterCacheEntry = std::pair<SWCharString, SWCharString>;

// Reads a whole cache text. An empty text has no entries. False for a
// damaged one (bad header, a line without a name and a tab, a name that is
// empty once unquoted, invalid UTF-8, no final newline), with `why` set to
// a short reason and `entries` empty. Blank lines are skipped.
bool ParseClusterCacheText(const std::string& text, std::vector<ClusterCacheEntry>& entries,
                           const char*& why);

// The text of a cache holding `entries`. Each member list is written again
// from its members (SplitMemberList), each quoted, so that raw tabs, line
// breaks and stray backslashes of a hand-written list cannot damage the
// file or change a member. Entries with an empty name are left out.
// ParseClusterCacheText of the result gives the same names and the same
// members.
std::string SerialiseClusterCache(const std::vector<ClusterCacheEntry>& entries);

// The members of a stored list: split at ";", each entry unquoted, empty
// entries dropped.
std::vector<SWCharString> SplitMemberList(const SWCharString& list);

#endif
