#pragma once

// Pictures for the UI: decoding what a thumbnail server answers (JPEG through libjpeg-turbo, PNG
// through stb_image), Catmull-Rom scaling (stb_image_resize), JPEG encoding and data URLs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace cuvelo::thumbs {

// Quality of every JPEG this program encodes for the UI.
inline constexpr int kJpegQuality = 85;
// A picture larger than this is not decoded: 8192 × 8192 covers any still vMix writes (its
// largest output is 4K UHD) and bounds a decode at 192 MiB of pixels.
inline constexpr std::int64_t kMaxPixels = std::int64_t{8192} * 8192;

// 8-bit RGB, rows top to bottom without padding.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// Width and height from the header alone (JPEG or PNG); an error for anything else.
Result<Picture> pictureSize(std::string_view bytes);

// Decodes a JPEG or PNG. `at_least_width` > 0 lets a JPEG decode at a reduced size (1/2, 1/4,
// 1/8 in libjpeg-turbo's DCT) while the result stays at least 1.5 times that wide, which the
// scaling afterwards needs to stay sharp. Pictures above kMaxPixels are refused.
Result<Picture> decodePicture(std::string_view bytes, int at_least_width = 0);

// Catmull-Rom interpolation to exactly width × height.
Picture scaleCatmullRom(const Picture& picture, int width, int height);

Result<std::string> encodeJpeg(const Picture& picture, int quality = kJpegQuality);

// Standard Base64 with padding.
std::string base64(std::string_view bytes);
// "data:image/jpeg;base64," and the Base64 of the bytes; JPEG is named for PNG bytes too, which
// every browser still draws by their content.
std::string jpegDataUrl(std::string_view bytes);

// A fetched picture as the UI takes it: bytes that do not decode, or that are not wider than
// `max_width`, come back as they are; a wider picture is scaled to `max_width` × (height ×
// max_width / width, the fraction dropped) and encoded at quality 85. Error: "failed to encode
// resized image: %w".
Result<std::string> thumbnailDataUrl(std::string_view bytes, int max_width);

}  // namespace cuvelo::thumbs
