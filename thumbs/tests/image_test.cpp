#include "thumbs/image.h"

#include <gtest/gtest.h>

#include "thumbs/tests/thumbs_test_support.h"

namespace cuvelo::thumbs {
namespace {

using testing::dataUrlBytes;

Picture gradient(int width, int height) {
  Picture p{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width * height * 3))};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      auto* px = &p.rgb[static_cast<size_t>((y * width + x) * 3)];
      px[0] = static_cast<std::uint8_t>(255 * x / width);
      px[1] = static_cast<std::uint8_t>(255 * y / height);
      px[2] = 128;
    }
  }
  return p;
}

std::string jpegOf(int width, int height) {
  auto bytes = encodeJpeg(gradient(width, height));
  EXPECT_TRUE(bytes);
  return bytes ? *bytes : std::string();
}

// The width rule: wider pictures shrink to the asked width, keeping the aspect with the fraction
// dropped; narrower ones travel byte for byte.
TEST(ThumbnailDataUrl, ShrinksOnlyWiderPictures) {
  struct Case {
    int width, height, max_width, want_width, want_height;
    bool unchanged;
  };
  for (const Case c : {Case{640, 360, 320, 320, 180, false}, Case{200, 100, 320, 200, 100, true},
                       Case{333, 100, 320, 320, 96, false}, Case{320, 180, 320, 320, 180, true},
                       Case{1920, 1080, 112, 112, 63, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " to " +
                 std::to_string(c.max_width));
    const std::string original = jpegOf(c.width, c.height);
    auto url = thumbnailDataUrl(original, c.max_width);
    ASSERT_TRUE(url);
    const std::string bytes = dataUrlBytes(*url);
    const auto size = pictureSize(bytes);
    ASSERT_TRUE(size) << size.error().message();
    EXPECT_EQ(size->width, c.want_width);
    EXPECT_EQ(size->height, c.want_height);
    EXPECT_EQ(bytes == original, c.unchanged);
  }
}

TEST(ThumbnailDataUrl, BytesThatAreNoPictureComeBackAsTheyAre) {
  for (const std::string& body :
       {std::string("<html>not found</html>"), std::string("\xff\xd8 cut"), std::string()}) {
    auto url = thumbnailDataUrl(body, 320);
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, jpegDataUrl(body));
  }
  EXPECT_EQ(jpegDataUrl("ab"), "data:image/jpeg;base64,YWI=");
}

TEST(ThumbnailDataUrl, PngIsDecodedAndScaledToo) {
  // A PNG written by ffmpeg, so this decoder is not checked against itself.
  SKIP_WITHOUT_FFMPEG();
  cuvelo::testing::TempDir dir;
  const auto png = dir.path() / "still.png";
  testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360", "-frames:v", "1", png.string()});
  auto url = thumbnailDataUrl(testing::readBytes(png), 320);
  ASSERT_TRUE(url);
  const auto size = pictureSize(dataUrlBytes(*url));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 320);
  EXPECT_EQ(size->height, 180);
}

// Our decode (reduced-size DCT where it helps) and Catmull-Rom against ffmpeg's own Catmull-Rom
// (bicubic with B=0, C=0.5) of the same full-HD still, made once per run from the same source:
// close in PSNR, never byte-equal, since the two scalers round differently. The data URL adds
// the quality-85 JPEG, which on this pattern of saturated colour edges costs most of the rest.
TEST(ThumbnailDataUrl, ScalingMatchesAReferenceCatmullRom) {
  SKIP_WITHOUT_FFMPEG();
  cuvelo::testing::TempDir dir;
  const auto source = dir.path() / "source.jpg";
  const auto reference = dir.path() / "reference.png";
  testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080", "-frames:v", "1", "-q:v", "2",
                   source.string()});
  testing::ffmpeg({"-i", source.string(), "-vf",
                   "scale=320:180:flags=bicubic+accurate_rnd+full_chroma_int:param0=0:param1=0.5",
                   reference.string()});
  const std::string bytes = testing::readBytes(source);
  auto theirs = decodePicture(testing::readBytes(reference));
  auto reduced = decodePicture(bytes, 320);
  ASSERT_TRUE(theirs);
  ASSERT_TRUE(reduced);
  EXPECT_LT(reduced->width, 1920);  // the DCT did part of the shrinking
  const double scaled = testing::psnr(scaleCatmullRom(*reduced, 320, 180), *theirs);
  EXPECT_GT(scaled, 38.0);

  auto url = thumbnailDataUrl(bytes, 320);
  ASSERT_TRUE(url);
  auto ours = decodePicture(dataUrlBytes(*url));
  ASSERT_TRUE(ours);
  EXPECT_GT(testing::psnr(*ours, *theirs), 24.0);

  // A scaler that only picks pixels (nearest neighbour) stays far below the scaling floor on
  // this pattern, so the floor tells interpolation from none.
  auto full = decodePicture(bytes);
  ASSERT_TRUE(full);
  Picture nearest{320, 180, std::vector<std::uint8_t>(320 * 180 * 3)};
  for (int y = 0; y < 180; ++y) {
    for (int x = 0; x < 320; ++x) {
      for (int c = 0; c < 3; ++c) {
        nearest.rgb[static_cast<size_t>((y * 320 + x) * 3 + c)] =
            full->rgb[static_cast<size_t>(((y * 6) * 1920 + x * 6) * 3 + c)];
      }
    }
  }
  EXPECT_LT(testing::psnr(nearest, *theirs), 30.0);
}

TEST(DecodePicture, RefusesPicturesAboveTheLimit) {
  // A header that claims 20000 × 20000 pixels: refused before any pixel memory is taken.
  auto huge = encodeJpeg(gradient(16, 16));
  ASSERT_TRUE(huge);
  std::string bytes = *huge;
  const auto sof = bytes.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  bytes[sof + 5] = static_cast<char>(20000 >> 8);
  bytes[sof + 6] = static_cast<char>(20000 & 0xff);
  bytes[sof + 7] = static_cast<char>(20000 >> 8);
  bytes[sof + 8] = static_cast<char>(20000 & 0xff);
  auto decoded = decodePicture(bytes);
  ASSERT_FALSE(decoded);
  EXPECT_NE(decoded.error().message().find("too large"), std::string::npos);
  // The fetch hands such bytes on unchanged instead of decoding them.
  EXPECT_EQ(*thumbnailDataUrl(bytes, 320), jpegDataUrl(bytes));
}

}  // namespace
}  // namespace cuvelo::thumbs
