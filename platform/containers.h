// The library's containers: a growable array, an ordered set and an ordered
// map, over the standard library.
#ifndef NSCLIENT_PLATFORM_CONTAINERS_H
#define NSCLIENT_PLATFORM_CONTAINERS_H

#include <map>
#include <set>
#include <vector>

template <typename T>
using SIArray = std::vector<T>;
template <typename T>
using SISet = std::set<T>;
template <typename K, typename V>
using SIMap = std::map<K, V>;

#endif
