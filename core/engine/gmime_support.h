// What the MIME stages share of GMime: its one-time start, owners for the
// objects and texts it hands out, and header texts read through it.
#pragma once

#include <gmime/gmime.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace parlune {

void InitialiseGMime();

template <typename T>
struct GObjectDeleter {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct GFreeDeleter {
  void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;

std::string TextOrEmpty(const char* text);

// Control characters as blanks: they would break a header text into lines
// of its own.
std::string WithoutControls(std::string text);

// Adds `problem` (as UTF-8, without control characters) unless it is there.
void NoteProblem(std::vector<std::string>& problems, std::string problem);

// A header text with its encoded words decoded, as UTF-8 without control
// characters.
std::string DecodeWith(GMimeParserOptions* options, std::string_view text);

// Runs of blanks as one blank, none at the ends: decoded names and headings
// read as their words.
std::string CollapsedBlanks(std::string_view text);

// The first field of a name as it stood (GMime's subject is the last one).
std::string FirstField(GMimeMessage* message, const char* fieldName);

}  // namespace parlune
