// The still that SnapshotInput writes: a real JPEG of the size vMix writes for a 1080p
// production, coloured per input and showing its number, so thumbnails in a rehearsal tell the
// inputs apart and the thumbnail server shrinks it as it shrinks vMix's.
#pragma once

#include <expected>
#include <string>

namespace cuvelo::vmixsim {

inline constexpr int kSnapshotWidth = 1920;
inline constexpr int kSnapshotHeight = 1080;

// Written to a temporary name beside `path` and renamed, so a reader polling for the file
// never sees half of it.
std::expected<void, std::string> writeSnapshotJpeg(const std::string& path, const std::string& seed,
                                                   long number);

}  // namespace cuvelo::vmixsim
