/*
 * Turns the bytes of a fetched picture into a data URL, shrinking pictures that are too wide on
 * the way. thumbnailDataUrl drives the path: it reads the size from the header, then decodes,
 * scales and encodes only if the picture exceeds the asked width. JPEG goes through TurboJPEG and
 * other formats through stb_image, and both yield packed RGB rows, so scaling and encoding need
 * not know the source. No state is shared between calls; each JPEG step creates its own codec
 * handle and frees it on return.
 */
#include "thumbs/image.h"

#include <openssl/evp.h>
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <turbojpeg.h>

#include <memory>

namespace cuvelo::thumbs {
namespace {

using TjHandle = std::unique_ptr<void, int (*)(tjhandle)>;

// Tests for the JPEG start marker FF D8. The casts matter: where char is signed, byte 0xff would
// read as -1 and never match.
bool isJpeg(std::string_view bytes) {
  return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xff &&
         static_cast<unsigned char>(bytes[1]) == 0xd8;
}

const unsigned char* data(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

std::string tjError(tjhandle handle) {
  return tjGetErrorStr2(handle);
}

// The product is taken in 64 bits, since 65536 × 65536 would overflow an int. Exactly 8192 × 8192
// still passes.
Result<> checkSize(int width, int height) {
  if (width <= 0 || height <= 0) return fail("picture without pixels");
  if (std::int64_t{width} * height > kMaxPixels) {
    return fail("picture too large: " + std::to_string(width) + "x" + std::to_string(height));
  }
  return {};
}

}  // namespace

Result<Picture> pictureSize(std::string_view bytes) {
  Picture size;
  if (isJpeg(bytes)) {
    TjHandle tj(tjInitDecompress(), tjDestroy);
    if (!tj) return fail("no JPEG decoder");
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(tj.get(), data(bytes), bytes.size(), &size.width, &size.height,
                            &subsampling, &colourspace) != 0) {
      return fail("not a JPEG: " + tjError(tj.get()));
    }
    return size;
  }
  // stb_image takes the length as an int. decodePicture calls this function first, so the check
  // covers its cast as well.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return fail("picture too large");
  int channels = 0;
  if (stbi_info_from_memory(data(bytes), static_cast<int>(bytes.size()), &size.width, &size.height,
                            &channels) == 0) {
    return fail("not a picture");
  }
  return size;
}

Result<Picture> decodePicture(std::string_view bytes, int at_least_width) {
  auto size = pictureSize(bytes);
  if (!size) return size;
  // Judged on the full size in the header, before any pixel buffer is allocated, even if a JPEG
  // would then decode smaller.
  if (auto ok = checkSize(size->width, size->height); !ok) return std::unexpected(ok.error());
  Picture picture;
  if (isJpeg(bytes)) {
    TjHandle tj(tjInitDecompress(), tjDestroy);
    if (!tj) return fail("no JPEG decoder");
    int width = size->width;
    int height = size->height;
    if (at_least_width > 0) {
      int count = 0;
      const tjscalingfactor* factors = tjGetScalingFactors(&count);
      // The smallest reduction (num/denom <= 1) that keeps 1.5 × the asked width.
      for (int i = 0; i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom) continue;
        const int w = TJSCALED(size->width, f);
        // Compares 2w with 3 × the asked width to stay in integers. For 1920 × 1080 and 320 asked,
        // w must reach 480: 1/4 gives 480 and is taken, 1/8 gives 240 and is not. If no factor
        // qualifies, the full size stays.
        if (2 * w >= 3 * at_least_width && w < width) {
          width = w;
          height = TJSCALED(size->height, f);
        }
      }
    }
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // TurboJPEG picks its own scaling from the width and height passed, so both must come from the
    // same factor to match the buffer. Pitch 0 means rows without padding.
    if (tjDecompress2(tj.get(), data(bytes), bytes.size(), picture.rgb.data(), width, 0, height,
                      TJPF_RGB, TJFLAG_FASTDCT) != 0) {
      return fail("JPEG decoding failed: " + tjError(tj.get()));
    }
    return picture;
  }
  int channels = 0;
  // Asking for 3 channels gives RGB whatever the file holds. at_least_width has no effect here:
  // these pictures decode at full size.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data(bytes), static_cast<int>(bytes.size()), &picture.width,
                            &picture.height, &channels, 3),
      stbi_image_free);
  if (!pixels) return fail(std::string("decoding failed: ") + stbi_failure_reason());
  const auto* begin = pixels.get();
  picture.rgb.assign(
      begin, begin + static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3);
  return picture;
}

Picture scaleCatmullRom(const Picture& picture, int width, int height) {
  Picture out;
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  // sRGB values are interpolated as they are (no linear-light conversion), as most image
  // libraries' Catmull-Rom scalers do; pictures are opaque, so there is no alpha channel.
  stbir_resize_uint8_generic(picture.rgb.data(), picture.width, picture.height, 0, out.rgb.data(),
                             width, height, 0, 3, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                             STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr);
  return out;
}

Result<std::string> encodeJpeg(const Picture& picture, int quality) {
  TjHandle tj(tjInitCompress(), tjDestroy);
  if (!tj) return fail("no JPEG encoder");
  // A null buffer with size 0 makes TurboJPEG allocate the output, which must go back through
  // tjFree, on failure too if it was already allocated.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj.get(), picture.rgb.data(), picture.width, 0, picture.height, TJPF_RGB, &jpeg,
                  &size, TJSAMP_420, quality, 0) != 0) {
    if (jpeg != nullptr) tjFree(jpeg);
    return fail(tjError(tj.get()));
  }
  std::string bytes(reinterpret_cast<const char*>(jpeg), size);
  tjFree(jpeg);
  return bytes;
}

std::string base64(std::string_view bytes) {
  // Four characters for each started group of three bytes: 4 bytes give 4 × (6 / 3) = 8.
  // EVP_EncodeBlock also writes a closing NUL, which falls on the string's own terminator and is
  // not in the count it returns.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data(bytes),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string jpegDataUrl(std::string_view bytes) {
  return "data:image/jpeg;base64," + base64(bytes);
}

Result<std::string> thumbnailDataUrl(std::string_view bytes, int max_width) {
  const auto size = pictureSize(bytes);
  if (!size || size->width <= max_width || max_width <= 0) return jpegDataUrl(bytes);
  // The test above ensures a divisor above zero. 1920 × 1080 at 320 gives 1080 × 320 / 1920 = 180;
  // a strip of 4000 × 5 gives 0, which is raised to 1 below.
  const int new_height = static_cast<int>(std::int64_t{size->height} * max_width / size->width);
  auto picture = decodePicture(bytes, max_width);
  // Bytes that name a picture but do not decode (cut short, too large) travel as they came.
  if (!picture) return jpegDataUrl(bytes);
  auto encoded = encodeJpeg(scaleCatmullRom(*picture, max_width, new_height < 1 ? 1 : new_height));
  if (!encoded)
    return std::unexpected(Error::wrap("failed to encode resized image", encoded.error()));
  return jpegDataUrl(*encoded);
}

}  // namespace cuvelo::thumbs
