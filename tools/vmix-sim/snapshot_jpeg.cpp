#include "tools/vmix-sim/snapshot_jpeg.h"

#include <turbojpeg.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace cuvelo::vmixsim {
namespace {

// 3×5 digits, one row per entry, the high bit on the left.
constexpr std::array<std::array<uint8_t, 5>, 10> kDigits = {{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

std::array<uint8_t, 3> colourFor(const std::string& seed) {
  uint32_t h = 2166136261u;
  for (unsigned char c : seed) h = (h ^ c) * 16777619u;
  // Mid-tones only, so the white digits stay readable.
  return {static_cast<uint8_t>(40 + (h & 0x7f)), static_cast<uint8_t>(40 + ((h >> 8) & 0x7f)),
          static_cast<uint8_t>(40 + ((h >> 16) & 0x7f))};
}

}  // namespace

std::expected<void, std::string> writeSnapshotJpeg(const std::string& path, const std::string& seed,
                                                   long number) {
  constexpr int w = kSnapshotWidth, h = kSnapshotHeight;
  std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3));
  const auto base = colourFor(seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double shade = 0.6 + 0.4 * (static_cast<double>(x + y) / (w + h));
      for (int c = 0; c < 3; ++c) {
        rgb[static_cast<size_t>((y * w + x) * 3 + c)] =
            static_cast<uint8_t>(base[static_cast<size_t>(c)] * shade);
      }
    }
  }
  const std::string digits = std::to_string(number < 0 ? 0 : number);
  constexpr int cell = h / 15;  // five rows of the digits fill a third of the height
  const int text_width = static_cast<int>(digits.size()) * 4 * cell - cell;
  int left = (w - text_width) / 2;
  const int top = (h - 5 * cell) / 2;
  for (char d : digits) {
    const auto& glyph = kDigits[static_cast<size_t>(d - '0')];
    for (int row = 0; row < 5; ++row) {
      for (int col = 0; col < 3; ++col) {
        if (!(glyph[static_cast<size_t>(row)] & (4 >> col))) continue;
        for (int y = top + row * cell; y < top + (row + 1) * cell; ++y) {
          for (int x = left + col * cell; x < left + (col + 1) * cell; ++x) {
            if (x < 0 || x >= w || y < 0 || y >= h) continue;
            std::memset(&rgb[static_cast<size_t>((y * w + x) * 3)], 0xf0, 3);
          }
        }
      }
    }
    left += 4 * cell;
  }

  std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitCompress(), tjDestroy);
  if (!tj) return std::unexpected("no JPEG encoder");
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj.get(), rgb.data(), w, 0, h, TJPF_RGB, &jpeg, &size, TJSAMP_420, 85, 0) != 0) {
    return std::unexpected(std::string("JPEG encoding failed: ") + tjGetErrorStr2(tj.get()));
  }
  std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, tjFree);

  static std::atomic<unsigned> counter{0};
  const std::string temp =
      path + ".part" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (!file) return std::unexpected("cannot write " + path + ": " + std::strerror(errno));
  const bool written = std::fwrite(jpeg, 1, size, file) == size;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    std::remove(temp.c_str());
    return std::unexpected("cannot write " + path + ": " + reason);
  }
  return {};
}

}  // namespace cuvelo::vmixsim
