// Thumbnails: one full-HD JPEG to a 320-wide data URL (decode + scale + encode) beside ffmpeg's
// `-vf scale=320:-1` on the same still in the same run, and the pictures of a 200-cue plan
// through the thumbnail server in front of a vmix-sim (a child process), cold and warm.
//
//   build/bench/thumbs_bench                      # both parts
//   build/bench/thumbs_bench --benchmark_filter=DataUrl

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "platform/process.h"
#include "thumbs/image.h"
#include "thumbs/retrieval.h"
#include "thumbs/thumb_server.h"
#include "thumbs/tools.h"

namespace {

namespace fs = std::filesystem;
using namespace cuvelo;
using namespace std::chrono_literals;

fs::path benchFolder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("thumbs-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

bool runFfmpeg(const std::vector<std::string>& args) {
  platform::ProcessRequest request;
  request.argv = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
  request.argv.insert(request.argv.end(), args.begin(), args.end());
  request.timeout = 60s;
  auto run = platform::systemProcessRunner().run(request);
  return run && run->exit_code == 0;
}

// A full-HD still with detail everywhere, as a camera still would have.
const std::string& fullHdJpeg() {
  static const std::string bytes = [] {
    const fs::path path = benchFolder() / "still.jpg";
    if (!runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080", "-frames:v", "1", "-q:v", "3",
                    path.string()})) {
      return std::string();
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return bytes;
}

void BM_DataUrl1080To320(benchmark::State& state) {
  const std::string& bytes = fullHdJpeg();
  if (bytes.empty()) return state.SkipWithError("ffmpeg could not make the still");
  for (auto _ : state) {
    auto url = thumbs::thumbnailDataUrl(bytes, 320);
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK(BM_DataUrl1080To320)->Unit(benchmark::kMillisecond);

void BM_FfmpegScale1080To320(benchmark::State& state) {
  if (fullHdJpeg().empty()) return state.SkipWithError("ffmpeg could not make the still");
  const fs::path in = benchFolder() / "still.jpg";
  const fs::path out = benchFolder() / "ffmpeg-320.jpg";
  for (auto _ : state) {
    if (!runFfmpeg({"-i", in.string(), "-vf", "scale=320:-1", out.string()})) {
      return state.SkipWithError("ffmpeg failed");
    }
  }
}
BENCHMARK(BM_FfmpegScale1080To320)->Unit(benchmark::kMillisecond);

// vmix-sim as a child process, so its memory is not counted as ours.
struct SimChild {
  SimChild(const std::string& scenario_file) {
    int out[2];
    if (::pipe(out) != 0) return;
    std::vector<std::string> args = {CUVELO_VMIX_SIM_BINARY, "--http-port", "0", "--tcp-port", "0",
                                     "--scenario",           scenario_file};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c = 0;
    while (line.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) line += c;
    ::close(out[0]);
    std::smatch m;
    if (std::regex_search(line, m, std::regex(R"(http=127\.0\.0\.1:(\d+))")))
      port = std::stoi(m[1]);
  }
  ~SimChild() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  pid_t pid = -1;
  int port = 0;
};

struct NoInterfaces final : platform::NetworkInterfaces {
  std::vector<platform::InterfaceAddress> ipv4Addresses() const override { return {}; }
};

long peakKiB(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  return usage.ru_maxrss;
}

// 200 cues, one camera command each, every cue its own input; the refresh's 100 ms pause per
// picture is left out (it is a fixed wait that protects vMix, not work): what is timed is the
// snapshots, ffmpeg, the fetches and the scaling.
void BM_PlanPictures200Cues(benchmark::State& state) {
  constexpr int kCues = 200;
  nlohmann::json inputs = nlohmann::json::array();
  for (int i = 1; i <= kCues; ++i) {
    inputs.push_back({{"type", "Capture"},
                      {"title", "Camera " + std::to_string(i)},
                      {"key", "cam-" + std::to_string(i)}});
  }
  const fs::path scenario = benchFolder() / "scenario.json";
  std::ofstream(scenario) << nlohmann::json{{"inputs", inputs}}.dump();
  SimChild sim(scenario.string());
  if (sim.port == 0) return state.SkipWithError("vmix-sim did not start");

  thumbs::ThumbServer server(platform::systemProcessRunner(), {});
  thumbs::ThumbServerOptions options;
  options.listen_address = "127.0.0.1";
  options.listen_port = 0;
  options.vmix_host = "127.0.0.1";
  options.vmix_port = sim.port;
  options.folder = benchFolder() / "server";
  options.first_regeneration = 1h;
  fs::remove_all(options.folder);
  auto port = server.start(options);
  if (!port) return state.SkipWithError(port.error().message().c_str());

  NoInterfaces nics;
  const thumbs::RetrievalSettings settings{true, "127.0.0.1", *port};
  thumbs::Retrieval retrieval([settings] { return Result<thumbs::RetrievalSettings>(settings); },
                              [] { return false; }, nics);
  nlohmann::json plan = {{"cues", nlohmann::json::array()}};
  for (int i = 1; i <= kCues; ++i) {
    plan["cues"].push_back(
        {{"vmixCommands", {{{"vmixInputData", {{"key", "cam-" + std::to_string(i)}}}}}}});
  }
  const auto keys = thumbs::planPictureKeys(plan);
  for (auto _ : state) {
    for (const char* phase : {"cold", "warm"}) {
      const auto start = std::chrono::steady_clock::now();
      const auto pictures = thumbs::fetchPlanPictures(retrieval, keys, 0ms);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.counters[std::string(phase) + "_s"] = seconds;
      state.counters[std::string(phase) + "_pictures"] = static_cast<double>(pictures.size());
      thumbs::mergePlanPictures(plan, pictures);
    }
  }
  state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB(RUSAGE_SELF)) / 1024.0;
  state.counters["peak_child_rss_MiB"] = static_cast<double>(peakKiB(RUSAGE_CHILDREN)) / 1024.0;
  server.stop();
}
BENCHMARK(BM_PlanPictures200Cues)->Iterations(1)->Unit(benchmark::kSecond);

// Prints the ratio of the two scalers after the runs.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.iterations > 0) {
        per_iteration_[run.benchmark_name()] = run.real_accumulated_time / run.iterations;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto ours = per_iteration_.find("BM_DataUrl1080To320");
    const auto ffmpeg = per_iteration_.find("BM_FfmpegScale1080To320");
    if (ours != per_iteration_.end() && ffmpeg != per_iteration_.end() && ours->second > 0) {
      std::printf("data URL %.2f ms, ffmpeg scale=320:-1 %.2f ms: ffmpeg takes %.1f x as long\n",
                  ours->second * 1000, ffmpeg->second * 1000, ffmpeg->second / ours->second);
    }
  }

 private:
  std::map<std::string, double> per_iteration_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fs::remove_all(benchFolder());
  return 0;
}
