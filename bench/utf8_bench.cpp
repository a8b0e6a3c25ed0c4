// The UTF-8 check that guards text from vMix, files and file names, against a plain copy of the
// same bytes (what taking the text costs anyway): a vMix-like document of about 1 MB, mostly
// ASCII with umlauts in the titles, and the same with one Latin-1 byte near the end.

#include <benchmark/benchmark.h>

#include <string>

#include "core/utf8.h"

namespace {

std::string document(bool latin1) {
  std::string doc = "<vmix><inputs>";
  for (int n = 1; n <= 5000; ++n) {
    doc += "<input key=\"5bc97c3d-99e6-4bec-baae-" + std::to_string(100000 + n) + "\" number=\"" +
           std::to_string(n) + "\" type=\"Video\" title=\"Grüße aus Köln " + std::to_string(n) +
           ".mp4\" state=\"Paused\" position=\"0\" duration=\"95000\" volume=\"59.96953\"/>";
  }
  if (latin1) doc += "<input title=\"Caf\xe9\"/>";
  return doc + "</inputs></vmix>";
}

void BM_CopyDocument(benchmark::State& state) {
  const std::string doc = document(false);
  for (auto _ : state) {
    std::string copy(doc);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_CopyDocument)->Unit(benchmark::kMicrosecond);

// Argument 0: valid text (the check, then one copy); 1: one Latin-1 byte near the end (the check
// up to it, then the repair).
void BM_ToValidUtf8(benchmark::State& state) {
  const std::string doc = document(state.range(0) == 1);
  for (auto _ : state) {
    std::string copy = cuvelo::core::toValidUtf8(doc);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_ToValidUtf8)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
