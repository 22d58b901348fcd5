// Images for the PDF decoded into Cairo surfaces: a real GIF (and the first
// frame of an animated one) with its transparent colour, a PNG, and
// pictures that are not shown.
#include "pdf/pdf_images.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "support/case_names.h"
#include "support/temp_dir.h"

namespace parlune::test {
namespace {

using ::parlune::test::PrintTo;

struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;

std::string Fixture(const std::string& name) {
  return ReadWholeFile(std::string(PARLUNE_TEST_DATA_DIR) + "/companions/" + name);
}

// The pixel at x, y as Cairo keeps it: premultiplied ARGB.
std::uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const unsigned char* row =
      cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  std::uint32_t pixel;
  std::memcpy(&pixel, row + 4 * x, sizeof pixel);
  return pixel;
}

class GifImage : public testing::TestWithParam<const char*> {};

// pattern.gif is pattern.ppm with white transparent: every pixel of the
// surface is the PPM's colour, opaque, or nothing where the PPM is white.
// pattern-animated.gif shows it first, then other colours.
TEST_P(GifImage, FirstFrameWithItsTransparentColour) {
  Surface surface(ImageSurface("image/gif", Fixture(GetParam())));
  ASSERT_TRUE(surface);
  ASSERT_EQ(cairo_image_surface_get_format(surface.get()), CAIRO_FORMAT_ARGB32);
  const std::string ppm = Fixture("pattern.ppm");
  const std::string header = "P6\n12 8\n255\n";
  ASSERT_EQ(ppm.compare(0, header.size(), header), 0);
  ASSERT_EQ(cairo_image_surface_get_width(surface.get()), 12);
  ASSERT_EQ(cairo_image_surface_get_height(surface.get()), 8);
  int transparent = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 12; ++x) {
      const auto* rgb =
          reinterpret_cast<const unsigned char*>(ppm.data()) + header.size() + 3 * (12 * y + x);
      const bool white = rgb[0] == 0xFF && rgb[1] == 0xFF && rgb[2] == 0xFF;
      transparent += white;
      const std::uint32_t expected =
          white ? 0u : 0xFF000000u | std::uint32_t{rgb[0]} << 16 | rgb[1] << 8 | rgb[2];
      EXPECT_EQ(PixelAt(surface.get(), x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(transparent, 16);
}

INSTANTIATE_TEST_SUITE_P(Files, GifImage, testing::Values("pattern.gif", "pattern-animated.gif"),
                         [](const testing::TestParamInfo<const char*>& file) {
                           return file.index == 0 ? std::string("Still") : std::string("Animated");
                         });

struct RefusedCase {
  const char* name;
  std::string contentType;
  std::string bytes;
};

class RefusedImage : public testing::TestWithParam<RefusedCase> {};

// Nothing is shown, and nothing else goes wrong, for pictures that cannot
// be read or would not fit in memory.
TEST_P(RefusedImage, IsNotShown) {
  EXPECT_EQ(ImageSurface(GetParam().contentType, GetParam().bytes), nullptr);
}

// pattern.gif on a logical screen of another size: a whole GIF that a
// decoder would show on a canvas of width x height pixels.
std::string GifOnScreen(unsigned width, unsigned height) {
  std::string gif = Fixture("pattern.gif");
  gif[6] = static_cast<char>(width & 0xFF);
  gif[7] = static_cast<char>(width >> 8);
  gif[8] = static_cast<char>(height & 0xFF);
  gif[9] = static_cast<char>(height >> 8);
  return gif;
}

// A whole PNG of width x height black pixels, as Cairo writes it.
std::string PngOf(int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  std::string png;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(surface);
  return png;
}

// The same writer's PNG within the limits is shown, at its size.
TEST(PngImage, WithinTheLimitsIsShown) {
  Surface surface(ImageSurface("image/png", PngOf(300, 20)));
  ASSERT_TRUE(surface);
  EXPECT_EQ(cairo_image_surface_get_width(surface.get()), 300);
  EXPECT_EQ(cairo_image_surface_get_height(surface.get()), 20);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedImage,
    testing::Values(RefusedCase{"HeaderOnly", "image/gif", Fixture("pattern.gif").substr(0, 40)},
                    RefusedCase{"CutInThePicture", "image/gif",
                                Fixture("pattern.gif").substr(0, 70)},
                    RefusedCase{"NotAGif", "image/gif", "GIF89a and then nothing of a picture"},
                    RefusedCase{"Empty", "image/gif", ""},
                    RefusedCase{"WiderThanAnyPage", "image/gif", GifOnScreen(20001, 8)},
                    RefusedCase{"TooManyPixels", "image/gif", GifOnScreen(6000, 5000)},
                    RefusedCase{"NoPixels", "image/gif", GifOnScreen(0, 8)},
                    RefusedCase{"OtherType", "image/bmp", Fixture("pattern.gif")},
                    RefusedCase{"PngWiderThanAnyPage", "image/png", PngOf(20001, 1)},
                    RefusedCase{"PngHeaderOnly", "image/png", PngOf(300, 20).substr(0, 33)},
                    RefusedCase{"NotAPng", "image/png", "\x89PNG and then nothing of a picture"}),
    CaseName<RefusedCase>);

}  // namespace
}  // namespace parlune::test
