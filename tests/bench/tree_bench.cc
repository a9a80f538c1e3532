// Benchmarks of the hot in-memory paths: recording names in the
// names-object tree (the n-th sibling must cost what the first costs) and
// wildcard matching.
#include <benchmark/benchmark.h>
#include <omniORB4/CORBA.h>

#include <string>

#include "namepath.h"
#include "names_tree.h"
#include "query.h"

namespace {

CosNaming::Name Wire(const std::string& dotted, const char* kind) {
  CosNaming::Name name;
  ToCosNamingName(NamePath(SWCharString::fromUtf8(dotted), SWCharString::fromUtf8(kind)), name);
  return name;
}

// Inserts state.range(0) siblings under one context; reports the cost per
// insert, which stays flat as the number of siblings grows.
void BM_InsertSiblings(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    NamesTree tree;
    for (int i = 0; i < count; ++i)
      tree.Register(Wire("Servers.S" + std::to_string(i), "svc"), NameObjNode::Binding::kObject,
                    CORBA::Object::_nil(), true);
    benchmark::DoNotOptimize(tree.NodeCount());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_InsertSiblings)->RangeMultiplier(10)->Range(10, 100000)->Unit(benchmark::kMillisecond);

void BM_FindPath(benchmark::State& state) {
  NamesTree tree;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i)
    tree.Register(Wire("a.b.S" + std::to_string(i), ""), NameObjNode::Binding::kObject,
                  CORBA::Object::_nil(), true);
  const CosNaming::Name last = Wire("a.b.S" + std::to_string(count - 1), "");
  for (auto _ : state) benchmark::DoNotOptimize(tree.Find(last));
}
BENCHMARK(BM_FindPath)->RangeMultiplier(10)->Range(10, 100000);

void BM_QueryLike(benchmark::State& state) {
  SQueryString query(u"TEV.%.Servers.%@%:%");
  const SWCharString candidate(
      u"TEV.Platform.Registry.Servers.ZEZServer.cluster@host.example:6400");
  for (auto _ : state) benchmark::DoNotOptimize(query.like(candidate));
}
BENCHMARK(BM_QueryLike);

}  // namespace

BENCHMARK_MAIN();
