// Saving a plan-sized file (about 400 KB) through the shared whole-file writer, against the bare
// minimum of a durable atomic replace (write a fixed temporary name, fsync, rename, fsync the
// folder) in the same run. The
// writer's extra work is the link resolution, the lock on its temporary file and the sweep of the
// folder for stale temporaries, so the folder holds some other files too (argument: how many).
//
// Then plan files of 500, 2,000 and 10,000 cues (five commands each) loaded and saved the way
// the documents do it: load is the file read and parsed into the plan, save the plan written as
// text and that text written through the shared writer; the text alone is timed apart, so that
// the table separates the YAML from the disk. Compare the time per cue across the rows.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/large_plan.h"
#include "plan/plan_yaml.h"
#include "plan/timeline.h"
#include "platform/file_util.h"

namespace {

namespace fs = std::filesystem;

std::string planSizedText() {
  std::string text;
  for (int i = 0; text.size() < 400 * 1024; ++i) {
    text += "  - id: cue_" + std::to_string(i) + "\n    live_grafik: \"Beitrag " +
            std::to_string(i) + "\"\n    laenge: \"00:30\"\n";
  }
  return text;
}

struct Folder {
  fs::path path;
  explicit Folder(int64_t others) {
    char name[] = "/tmp/cuvelo-file-bench-XXXXXX";
    path = ::mkdtemp(name);
    for (int64_t i = 0; i < others; ++i) {
      std::ofstream(path / ("plan-" + std::to_string(i) + ".cuvelo")) << "x";
    }
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void BM_SharedWriter(benchmark::State& state) {
  const Folder folder(state.range(0));
  const std::string text = planSizedText();
  const fs::path file = folder.path / "show.cuvelo";
  for (auto _ : state) {
    if (!cuvelo::platform::writeFileAtomically(file, text)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_BareReplace(benchmark::State& state) {
  const Folder folder(state.range(0));
  const std::string text = planSizedText();
  const fs::path file = folder.path / "show.cuvelo";
  const fs::path tmp = folder.path / ".show.cuvelo.tmp";
  for (auto _ : state) {
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    size_t written = 0;
    if (fd < 0 || !cuvelo::platform::writeAll(fd, text, tmp, written) || ::fsync(fd) != 0) {
      state.SkipWithError("write failed");
    }
    ::close(fd);
    std::rename(tmp.c_str(), file.c_str());
    const int dir = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dir);
    ::close(dir);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_SharedWriter)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareReplace)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------

using namespace cuvelo::plan;

// The benchmarks' shared large plan (bench/large_plan.h).
Plan planOf(std::int64_t cues) {
  return cuvelo::bench::largePlan(static_cast<int>(cues));
}

void perCue(benchmark::State& state) {
  state.counters["per_cue"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Each iteration takes the next of several copies, 10,000 cues in all for every size, so that a
// small plan is not read from the caches where the last iteration left it: a plan being saved
// has just been decoded from the page's JSON, a file being loaded has just been read.
std::int64_t copiesFor(std::int64_t cues) {
  return std::max<std::int64_t>(1, 10000 / cues);
}

struct PlanFiles {
  Folder folder{0};
  std::vector<fs::path> files;
  explicit PlanFiles(std::int64_t cues) {
    for (std::int64_t i = 0; i < copiesFor(cues); ++i) {
      files.push_back(folder.path / ("show-" + std::to_string(i) + ".cuvelo"));
      (void)cuvelo::platform::writeFileAtomically(files.back(), writePlanYaml(planOf(cues)));
    }
  }
};

std::vector<Plan> plansOf(std::int64_t cues) {
  std::vector<Plan> plans;
  for (std::int64_t i = 0; i < copiesFor(cues); ++i) plans.push_back(planOf(cues));
  return plans;
}

void BM_LoadPlanFile(benchmark::State& state) {
  const PlanFiles files(state.range(0));
  std::size_t next = 0;
  for (auto _ : state) {
    auto text = cuvelo::platform::readWholeFile(files.files[next++ % files.files.size()]);
    auto plan = readPlanYaml(*text);
    if (!plan) state.SkipWithError(plan.error().message().c_str());
    benchmark::DoNotOptimize(plan);
  }
  perCue(state);
}

// How the documents saved a plan before: its whole text first, then that through the writer.
void BM_SavePlanFileAsOneText(benchmark::State& state) {
  const Folder folder(0);
  const fs::path file = folder.path / "show.cuvelo";
  const std::vector<Plan> plans = plansOf(state.range(0));
  std::size_t next = 0;
  for (auto _ : state) {
    const Plan& plan = plans[next++ % plans.size()];
    if (!cuvelo::platform::writeFileAtomically(file, writePlanYaml(plan))) {
      state.SkipWithError("write failed");
    }
  }
  perCue(state);
}

// How they save it now: the text handed to the file in pieces as it is made.
void BM_SavePlanFile(benchmark::State& state) {
  const Folder folder(0);
  const fs::path file = folder.path / "show.cuvelo";
  const std::vector<Plan> plans = plansOf(state.range(0));
  std::size_t next = 0;
  for (auto _ : state) {
    const Plan& plan = plans[next++ % plans.size()];
    const auto written = cuvelo::platform::writeFileAtomically(
        file, [&plan](const cuvelo::platform::ContentSink& sink) { writePlanYaml(plan, sink); });
    if (!written) state.SkipWithError("write failed");
  }
  perCue(state);
}

// The text alone, both ways, without the disk.
void BM_WritePlanText(benchmark::State& state) {
  const std::vector<Plan> plans = plansOf(state.range(0));
  std::size_t next = 0;
  for (auto _ : state) benchmark::DoNotOptimize(writePlanYaml(plans[next++ % plans.size()]));
  perCue(state);
}

void BM_WritePlanPieces(benchmark::State& state) {
  const std::vector<Plan> plans = plansOf(state.range(0));
  std::size_t next = 0;
  std::size_t bytes = 0;
  const std::function<bool(std::string_view)> count = [&bytes](std::string_view piece) {
    bytes += piece.size();
    return true;
  };
  for (auto _ : state) writePlanYaml(plans[next++ % plans.size()], count);
  benchmark::DoNotOptimize(bytes);
  perCue(state);
}

BENCHMARK(BM_LoadPlanFile)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePlanFileAsOneText)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePlanFile)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePlanText)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePlanPieces)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
