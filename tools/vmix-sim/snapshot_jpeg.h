// The still that SnapshotInput writes: a small real JPEG, coloured per input and showing its
// number, so thumbnails in a rehearsal tell the inputs apart.
#pragma once

#include <expected>
#include <string>

namespace cuvelo::vmixsim {

inline constexpr int kSnapshotWidth = 320;
inline constexpr int kSnapshotHeight = 180;

// Written to a temporary name beside `path` and renamed, so a reader polling for the file
// never sees half of it.
std::expected<void, std::string> writeSnapshotJpeg(const std::string& path, const std::string& seed,
                                                   long number);

}  // namespace cuvelo::vmixsim
