// Reading a wide passport answer: the time should grow linearly with the number of items.
#include <benchmark/benchmark.h>

#include <string>

#include "passport/KORUXmlDictionary.h"

namespace {

void BM_WideClientDocument(benchmark::State& state) {
  std::string xml = "<client>";
  for (int64_t i = 0; i < state.range(0); ++i) xml += "<item><n>" + std::to_string(i) + "</n></item>";
  xml += "</client>";
  for (auto _ : state) {
    auto node = koru::KORUXmlDictionary::dictionaryWithXMLString(xml);
    benchmark::DoNotOptimize(node);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WideClientDocument)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
