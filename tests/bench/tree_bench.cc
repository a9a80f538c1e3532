// Benchmarks of the hot in-memory paths: recording names in the
// names-object tree (the n-th sibling must cost what the first costs) and
// wildcard matching.
#include <benchmark/benchmark.h>
#include <omniORB4/CORBA.h>

#include <string>

#include "names_tree.h"
#include "query.h"

namespace {

SWCharString Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Inserts state.range(0) siblings under one context; reports the cost per
// insert, which stays flat as the number of siblings grows.
void BM_InsertSiblings(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    NameObjNode root(NamePath(), CORBA::Object::_nil(), false);
    for (int i = 0; i < count; ++i)
      NameObjNode::InsertPath(&root, NamePath(Wide("Servers.S" + std::to_string(i)), u"svc"),
                              CORBA::Object::_nil(), true);
    benchmark::DoNotOptimize(root.m_children.size());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_InsertSiblings)->RangeMultiplier(10)->Range(10, 100000)->Unit(benchmark::kMillisecond);

void BM_FindPath(benchmark::State& state) {
  NameObjNode root(NamePath(), CORBA::Object::_nil(), false);
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i)
    NameObjNode::InsertPath(&root, NamePath(Wide("a.b.S" + std::to_string(i)), u""),
                            CORBA::Object::_nil(), true);
  const NamePath last(Wide("a.b.S" + std::to_string(count - 1)), u"");
  for (auto _ : state) benchmark::DoNotOptimize(NameObjNode::FindPath(&root, last));
}
BENCHMARK(BM_FindPath)->RangeMultiplier(10)->Range(10, 100000);

void BM_QueryLike(benchmark::State& state) {
  SQueryString query(u"TEV.%.Servers.%@%:%");
  const SWCharString candidate(u"TEV.Platform.Registry.Servers.ZEZServer.cluster@host.example:6400");
  for (auto _ : state) benchmark::DoNotOptimize(query.like(candidate));
}
BENCHMARK(BM_QueryLike);

}  // namespace

BENCHMARK_MAIN();
