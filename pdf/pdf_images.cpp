#include "pdf/pdf_images.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace parlune {
namespace {

struct Reading {
  const std::string& bytes;
  std::size_t at = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* reading = static_cast<Reading*>(closure);
  if (reading->bytes.size() - reading->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, reading->bytes.data() + reading->at, length);
  reading->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// Width and height from the PNG's header chunk, which must come first.
bool PngSize(const std::string& bytes, int& width, int& height);

cairo_surface_t* PngSurface(const std::string& bytes) {
  int width = 0, height = 0;
  if (!PngSize(bytes, width, height)) return nullptr;
  Reading reading{bytes};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(ReadPng, &reading);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_destroy(surface);
  return nullptr;
}

unsigned Byte(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

// Decoded pictures larger than this are not shown: their pixels alone
// would take hundreds of megabytes.
constexpr int kLargestSide = 20000;
constexpr std::int64_t kMostPixels = 25'000'000;

bool FitsInMemory(int width, int height) {
  return width > 0 && height > 0 && width <= kLargestSide && height <= kLargestSide &&
         std::int64_t{width} * height <= kMostPixels;
}

bool PngSize(const std::string& bytes, int& width, int& height) {
  static constexpr char kStart[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
  if (bytes.size() < 24 || bytes.compare(0, 16, kStart, 16) != 0) return false;
  auto bigEndian = [&bytes](std::size_t at) {
    return std::int64_t{Byte(bytes, at)} << 24 | Byte(bytes, at + 1) << 16 |
           Byte(bytes, at + 2) << 8 | Byte(bytes, at + 3);
  };
  const std::int64_t wide = bigEndian(16), high = bigEndian(20);
  if (wide > kLargestSide || high > kLargestSide) return false;
  width = static_cast<int>(wide);
  height = static_cast<int>(high);
  return FitsInMemory(width, height);
}

// Width and height from the JPEG's start-of-frame segment.
bool JpegSize(const std::string& bytes, int& width, int& height) {
  if (bytes.size() < 4 || Byte(bytes, 0) != 0xFF || Byte(bytes, 1) != 0xD8) return false;
  std::size_t at = 2;
  while (at + 9 < bytes.size()) {
    if (Byte(bytes, at) != 0xFF) return false;
    const unsigned marker = Byte(bytes, at + 1);
    if (marker == 0xFF) {
      ++at;  // fill byte
      continue;
    }
    const std::size_t length = Byte(bytes, at + 2) << 8 | Byte(bytes, at + 3);
    // Start of frame: every SOFn but DHT (C4), JPG (C8) and DAC (CC).
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      height = static_cast<int>(Byte(bytes, at + 5) << 8 | Byte(bytes, at + 6));
      width = static_cast<int>(Byte(bytes, at + 7) << 8 | Byte(bytes, at + 8));
      return width > 0 && height > 0;
    }
    at += 2 + length;
  }
  return false;
}

// Cairo keeps the JPEG's bytes for the PDF; the surface's own pixels are
// never drawn into it. The copy lives as long as the surface.
cairo_surface_t* JpegSurface(const std::string& bytes) {
  int width = 0, height = 0;
  if (!JpegSize(bytes, width, height) || width > kLargestSide || height > kLargestSide)
    return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  auto* copy = static_cast<unsigned char*>(::operator new(bytes.size()));
  std::memcpy(copy, bytes.data(), bytes.size());
  cairo_surface_set_mime_data(
      surface, CAIRO_MIME_TYPE_JPEG, copy, bytes.size(),
      [](void* data) { ::operator delete(data); }, copy);
  return surface;
}

// Width and height of the GIF's logical screen, from its header.
bool GifSize(const std::string& bytes, int& width, int& height) {
  if (bytes.size() < 10 ||
      (bytes.compare(0, 6, "GIF87a") != 0 && bytes.compare(0, 6, "GIF89a") != 0))
    return false;
  width = static_cast<int>(Byte(bytes, 6) | Byte(bytes, 7) << 8);
  height = static_cast<int>(Byte(bytes, 8) | Byte(bytes, 9) << 8);
  return true;
}

// (value * alpha) / 255, rounded: Cairo's pixels carry their colour
// multiplied by their alpha.
std::uint32_t Premultiplied(unsigned value, unsigned alpha) {
  const unsigned product = value * alpha + 128;
  return (product + (product >> 8)) >> 8;
}

// The pixbuf's 8-bit RGB or RGBA pixels as a Cairo image surface.
cairo_surface_t* SurfaceOfPixbuf(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (!FitsInMemory(width, height) || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || channels != (alpha ? 4 : 3))
    return nullptr;
  cairo_surface_t* surface =
      cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  const auto rowstride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  unsigned char* data = cairo_image_surface_get_data(surface);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    const guint8* from = pixels + y * rowstride;
    auto* to = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x, from += channels) {
      const unsigned a = alpha ? from[3] : 0xFF;
      to[x] = a << 24 | Premultiplied(from[0], a) << 16 | Premultiplied(from[1], a) << 8 |
              Premultiplied(from[2], a);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// The GIF's first frame, decoded by gdk-pixbuf's GIF loader and no other.
cairo_surface_t* GifSurface(const std::string& bytes) {
  int width = 0, height = 0;
  if (!GifSize(bytes, width, height) || !FitsInMemory(width, height)) return nullptr;
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("gif", &error);
  if (loader == nullptr) {
    g_clear_error(&error);
    return nullptr;
  }
  const bool written = gdk_pixbuf_loader_write(
      loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
  g_clear_error(&error);
  // A GIF cut short is not shown: closing reports it.
  const bool closed = gdk_pixbuf_loader_close(loader, &error);
  g_clear_error(&error);
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  cairo_surface_t* surface = pixbuf != nullptr ? SurfaceOfPixbuf(pixbuf) : nullptr;
  g_object_unref(loader);
  return surface;
}

}  // namespace

cairo_surface_t* ImageSurface(const std::string& contentType, const std::string& bytes) {
  if (contentType == "image/png") return PngSurface(bytes);
  if (contentType == "image/jpeg" || contentType == "image/jpg" || contentType == "image/pjpeg")
    return JpegSurface(bytes);
  if (contentType == "image/gif") return GifSurface(bytes);
  return nullptr;
}

}  // namespace parlune
