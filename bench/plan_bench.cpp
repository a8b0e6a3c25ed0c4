// A large plan (2,000 cues with 5 commands each) written to and read from its file form, and
// encoded to and decoded from the JSON the bridge carries.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "plan/plan_json.h"
#include "plan/plan_yaml.h"
#include "plan/timeline.h"

namespace {

using namespace cuvelo::plan;

constexpr int kCues = 2000;
constexpr int kCommandsPerCue = 5;

VmixCommand command(int cue, int index) {
  const std::string key =
      "3c6f0a52-8d0e-4a57-9c64-" + std::to_string(100000000000LL + cue * 10 + index);
  VmixCommand c;
  c.id = "cmd_17645808" + std::to_string(cue * 10 + index);
  c.name = "Camera " + std::to_string(index + 1);
  c.vmix_command = index == 0 ? "Cut" : "OverlayInput1In";
  c.vmix_input = key;
  c.vmix_input_data = {{"key", key},        {"number", index + 1}, {"title", c.name},
                       {"type", "Capture"}, {"state", "Running"},  {"duration", 0},
                       {"position", 0},     {"loop", false},       {"muted", true},
                       {"volume", 100}};
  if (index == 2) c.params = {{"Duration", "500"}};
  c.description = "Cut to " + c.name;
  c.category = index == 0 ? "transition" : "overlay";
  c.api_call = "Function=" + c.vmix_command + "&Input=" + key;
  c.created = "2025-12-01T09:20:11.123Z";
  c.input_title = c.name;
  c.input_key = key;
  c.saved_duration_ms = 5000;
  return c;
}

Plan largePlan() {
  Plan plan;
  plan.name = "Benchmark Show";
  plan.header.sendung = "BENCHMARK";
  plan.header.von = "16:30:00";
  plan.header.termine = {"Aufbau, Technikprobe : 15:00 - 15:30 Uhr"};
  plan.header.created = Timestamp::now();
  plan.header.modified = plan.header.created;
  for (int i = 0; i < kCues; ++i) {
    CueItem cue;
    cue.id = "cue_1764580502_" + std::to_string(i);
    cue.laenge = "02:30";
    cue.live_grafik = "Segment " + std::to_string(i + 1);
    cue.live_grafik_color = i % 3 == 0 ? "Blau" : "";
    cue.beitrag = "Beitrag über das Thema " + std::to_string(i);
    cue.sendeort = "Studio 1";
    cue.vmix_effect = "CUT";
    cue.banner = Banner{false, "", 10, "", ""};
    cue.notes = i % 10 == 0 ? "Achtung: Wechsel\nzur Außenstelle" : "";
    for (int k = 0; k < kCommandsPerCue; ++k) cue.vmix_commands.push_back(command(i, k));
    cue.cue_overlays = {{1, ""}};
    plan.cues.push_back(std::move(cue));
  }
  return recalculateTimeline(std::move(plan));
}

const Plan& plan() {
  static const Plan p = largePlan();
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

}  // namespace

BENCHMARK_MAIN();
