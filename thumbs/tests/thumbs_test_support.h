#pragma once

// What the thumbnail tests share: ffmpeg-made clips and pictures, a thumbnail server in front of
// a vmix-sim on loopback, and a client that sees the answers' headers.

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/fakes.h"
#include "tests/support/vmix_sim.h"
#include "thumbs/image.h"
#include "thumbs/thumb_server.h"
#include "thumbs/tools.h"
#include "thumbs/vmix_inputs.h"

namespace cuvelo::thumbs::testing {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline bool haveFfmpeg() {
  return findTool("ffmpeg", {}).has_value() && findTool("ffprobe", {}).has_value();
}

#define SKIP_WITHOUT_FFMPEG()                                                                   \
  if (!::cuvelo::thumbs::testing::haveFfmpeg())                                                 \
  GTEST_SKIP() << "ffmpeg/ffprobe not on the search path (tools/setup/ensure-deps.sh installs " \
                  "Debian's ffmpeg)"

// PATH set for the test's span: the tools are found (or not) through it.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) {
    if (const char* old = std::getenv("PATH")) old_ = old;
    ::setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", old_.c_str(), 1); }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

 private:
  std::string old_;
};

// Runs ffmpeg with `args` after "-y -loglevel error"; fails the test when it does not succeed.
inline void ffmpeg(const std::vector<std::string>& args) {
  platform::ProcessRequest request;
  request.argv = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
  request.argv.insert(request.argv.end(), args.begin(), args.end());
  request.timeout = 60s;
  auto run = platform::systemProcessRunner().run(request);
  ASSERT_TRUE(run) << run.error().message();
  ASSERT_EQ(run->exit_code, 0) << run->err;
}

// A clip of `seconds` from a lavfi source; `filter` defaults to the test pattern.
inline fs::path makeClip(const fs::path& path, double seconds, int width = 640, int height = 360,
                         const std::string& source = "") {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string lavfi =
      source.empty() ? "testsrc2=size=" + size + ":rate=25:duration=" + std::to_string(seconds)
                     : source;
  ffmpeg({"-f", "lavfi", "-i", lavfi, "-t", std::to_string(seconds), "-pix_fmt", "yuv420p",
          path.string()});
  return path;
}

inline std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The bytes of a data URL.
inline std::string dataUrlBytes(const std::string& url) {
  const std::string prefix = "data:image/jpeg;base64,";
  EXPECT_TRUE(url.starts_with(prefix)) << url.substr(0, 40);
  const std::string text = url.substr(prefix.size());
  std::string out((text.size() / 4) * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  const size_t pad = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  out.resize(n < 0 ? 0 : static_cast<size_t>(n) - pad);
  return out;
}

inline double psnr(const Picture& a, const Picture& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(a.rgb.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A vmix-sim and a thumbnail server reading it, both on loopback with free ports. The timed
// regeneration is pushed out of the test's way; tests ask for what they need.
struct ServerRig {
  explicit ServerRig(const std::string& scenario = "") {
    if (!scenario.empty()) sim.loadScenario(scenario);
    ThumbServerOptions options;
    options.listen_address = "127.0.0.1";
    options.listen_port = 0;
    options.vmix_host = "127.0.0.1";
    options.vmix_port = sim.httpPort();
    options.folder = dir.path() / "thumbserver";
    options.first_regeneration = 1h;
    options.forced_pause = 10ms;
    auto started = server.start(options);
    EXPECT_TRUE(started) << started.error().message();
    if (started) port = *started;
  }

  httplib::Result get(const std::string& path) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    return client.Get(path);
  }
  // How many SnapshotInput calls vmix-sim has seen.
  int snapshots() const {
    int count = 0;
    for (const auto& r : nlohmann::json::parse(sim.send("GET", "/sim/requests").body)) {
      if (r.value("function", "") == "SnapshotInput") ++count;
    }
    return count;
  }
  std::vector<ServerInput> inputs() const {
    auto parsed = parseServerInputs(sim.document());
    EXPECT_TRUE(parsed);
    return parsed ? *parsed : std::vector<ServerInput>{};
  }
  std::string keyOf(const std::string& type) const {
    for (const auto& input : inputs()) {
      if (input.type == type) return input.key;
    }
    ADD_FAILURE() << "no input of type " << type;
    return {};
  }

  std::vector<std::string> log_lines;
  std::mutex log_mutex;
  cuvelo::testing::TempDir dir;
  cuvelo::testing::SimProcess sim;
  ThumbServer server{platform::systemProcessRunner(),
                     [this](const std::string& category, const std::string& message) {
                       std::lock_guard lock(log_mutex);
                       log_lines.push_back(category + " " + message);
                     }};
  int port = 0;
};

}  // namespace cuvelo::thumbs::testing
