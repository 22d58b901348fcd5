// Images of a message as Cairo surfaces for its PDF.
#pragma once

#include <cairo.h>

#include <string>

namespace parlune {

// A surface showing the decoded image `bytes` of type `contentType`, or null
// when it is not an image this can show (PNG, baseline or progressive JPEG
// and GIF are; of an animated GIF its first frame). A JPEG is not decoded:
// its bytes go into the PDF as they are.
// The caller destroys the surface.
cairo_surface_t* ImageSurface(const std::string& contentType, const std::string& bytes);

}  // namespace parlune
