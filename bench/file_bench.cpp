// Saving a plan-sized file (about 400 KB) through the shared whole-file writer, against the bare
// minimum of a durable atomic replace (write a fixed temporary name, fsync, rename, fsync the
// folder) in the same run. The
// writer's extra work is the link resolution, the lock on its temporary file and the sweep of the
// folder for stale temporaries, so the folder holds some other files too (argument: how many).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace

BENCHMARK_MAIN();
