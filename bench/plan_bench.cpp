// A large plan (2,000 cues with 5 commands each) written to and read from its file form, and
// encoded to and decoded from the JSON the bridge carries.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "bench/large_plan.h"
#include "plan/plan_json.h"
#include "plan/plan_yaml.h"

namespace {

using namespace cuvelo::plan;

constexpr int kCues = 2000;

const Plan& plan() {
  static const Plan p = cuvelo::bench::largePlan(kCues);
  return p;
}

// Each benchmark times building its result; releasing it is timed apart (BM_Release…), as
// nlohmann's JSON takes longer to release than to build.

void BM_WritePlanYaml(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = writePlanYaml(plan());
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WritePlanYaml)->Unit(benchmark::kMillisecond);

void BM_ReadPlanYaml(benchmark::State& state) {
  const std::string text = writePlanYaml(plan());
  std::optional<cuvelo::Result<Plan>> read;
  for (auto _ : state) {
    read.emplace(readPlanYaml(text));
    if (!*read) state.SkipWithError((*read).error().message().c_str());
    state.PauseTiming();
    read.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReadPlanYaml)->Unit(benchmark::kMillisecond);

void BM_ReleasePlan(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = std::make_unique<Plan>(plan());
    state.ResumeTiming();
    copy.reset();
  }
}
BENCHMARK(BM_ReleasePlan)->Unit(benchmark::kMillisecond);

void BM_EncodePlanJson(benchmark::State& state) {
  std::optional<json> encoded;
  for (auto _ : state) {
    encoded.emplace(encodeJson(plan()));
    state.PauseTiming();
    encoded.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EncodePlanJson)->Unit(benchmark::kMillisecond);

void BM_ReleasePlanJson(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<json> encoded(encodeJson(plan()));
    state.ResumeTiming();
    encoded.reset();
  }
}
BENCHMARK(BM_ReleasePlanJson)->Unit(benchmark::kMillisecond);

void BM_DecodePlanJson(benchmark::State& state) {
  const json j = encodeJson(plan());
  std::unique_ptr<Plan> decoded;
  for (auto _ : state) {
    decoded = std::make_unique<Plan>();
    cuvelo::codec::decodeValue(j, *decoded, "");
    state.PauseTiming();
    decoded.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DecodePlanJson)->Unit(benchmark::kMillisecond);

// The whole way of a plan through the bridge, releases included: JSON text in, records, JSON
// text out.
void BM_PlanThroughJsonText(benchmark::State& state) {
  const std::string text = encodeJson(plan()).dump();
  state.counters["json_bytes"] = static_cast<double>(text.size());
  for (auto _ : state) {
    Plan decoded;
    cuvelo::codec::decodeValue(json::parse(text), decoded, "");
    benchmark::DoNotOptimize(encodeJson(decoded).dump());
  }
}
BENCHMARK(BM_PlanThroughJsonText)->Unit(benchmark::kMillisecond);

void BM_ReadPlanText(benchmark::State& state) {
  const std::string text = encodeJson(plan()).dump();
  std::unique_ptr<Plan> decoded;
  for (auto _ : state) {
    decoded = std::make_unique<Plan>();
    if (!cuvelo::codec::text::readText(text, *decoded)) state.SkipWithError("not read");
    state.PauseTiming();
    decoded.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReadPlanText)->Unit(benchmark::kMillisecond);

void BM_WritePlanText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(cuvelo::codec::text::writeText(plan()));
}
BENCHMARK(BM_WritePlanText)->Unit(benchmark::kMillisecond);

// The same way on the text form: JSON text straight into records and records straight to text.
void BM_PlanThroughTextForm(benchmark::State& state) {
  const std::string text = encodeJson(plan()).dump();
  for (auto _ : state) {
    Plan decoded;
    if (!cuvelo::codec::text::readText(text, decoded)) state.SkipWithError("not read");
    benchmark::DoNotOptimize(cuvelo::codec::text::writeText(decoded));
  }
}
BENCHMARK(BM_PlanThroughTextForm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
