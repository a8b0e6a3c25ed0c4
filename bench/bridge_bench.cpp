// Cost of one bridge call: decoding a cue-sized record, running a trivial operation, encoding
// the reply; and the same through the worker pool.

#include <benchmark/benchmark.h>

#include <future>

#include "bridge/bridge.h"

namespace {

using cuvelo::bridge::Bridge;
using cuvelo::bridge::json;
using cuvelo::bridge::Reply;

struct Item {
  std::string id;
  int pos = 0;
  std::string laenge;
  std::vector<std::string> tags;
  std::map<std::string, std::string> params;
};
template <class V>
void visitFields(V& v, Item& i) {
  v("id", i.id);
  v("pos", i.pos);
  v("laenge", i.laenge);
  v("tags", i.tags);
  v("params", i.params);
}

json sampleArgs() {
  return json::array({{{"id", "cue-17"},
                       {"pos", 17},
                       {"laenge", "02:30"},
                       {"tags", {"live", "talk"}},
                       {"params", {{"Input", "3"}, {"Duration", "500"}}},
                       {"unknown", "dropped"}}});
}

void BM_CallNow(benchmark::State& state) {
  Bridge bridge(1, 16);
  bridge.add("Echo", [](const Item& item) { return item; });
  const json args = sampleArgs();
  for (auto _ : state) benchmark::DoNotOptimize(bridge.callNow("Echo", args));
}
BENCHMARK(BM_CallNow);

void BM_CallThroughPool(benchmark::State& state) {
  Bridge bridge(4, 1024);
  bridge.add("Echo", [](const Item& item) { return item; });
  const json args = sampleArgs();
  for (auto _ : state) {
    std::promise<Reply> done;
    bridge.call("Echo", args, [&](Reply r) { done.set_value(std::move(r)); });
    benchmark::DoNotOptimize(done.get_future().get());
  }
}
BENCHMARK(BM_CallThroughPool);

}  // namespace

BENCHMARK_MAIN();
