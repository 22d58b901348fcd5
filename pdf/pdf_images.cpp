#include "pdf/pdf_images.h"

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

cairo_surface_t* PngSurface(const std::string& bytes) {
  Reading reading{bytes};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(ReadPng, &reading);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_destroy(surface);
  return nullptr;
}

unsigned Byte(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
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
  constexpr int kLargestSide = 20000;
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

}  // namespace

cairo_surface_t* ImageSurface(const std::string& contentType, const std::string& bytes) {
  if (contentType == "image/png") return PngSurface(bytes);
  if (contentType == "image/jpeg" || contentType == "image/jpg" || contentType == "image/pjpeg")
    return JpegSurface(bytes);
  return nullptr;
}

}  // namespace parlune
