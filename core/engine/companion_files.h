// The files written beside a message file when the options ask for them:
// NAME.eml (writeeml), the message's own bytes, and NAME.pdf (writepdf), the
// message laid out in pages. They share the message file's name without its
// extension, its date and its read-only attribute.
#pragma once

#include <string>
#include <string_view>

#include "core/engine/run_context.h"

namespace parlune {

inline constexpr std::string_view kEmlExtension = "eml";
inline constexpr std::string_view kPdfExtension = "pdf";

// The name of the companion with `companionExtension` of the message file
// `fileName`, whose extension is `extension` ("" when it has none). A message
// file that has the companion's extension itself keeps it in the name
// ("a.eml" gets "a.eml.eml").
std::string CompanionName(const std::string& fileName, const std::string& extension,
                          std::string_view companionExtension);

// True when a file the options ask to write beside `fileName` stands in the
// destination already: the message file's name is then taken too, so that
// the companions never replace what is there.
bool CompanionTaken(Platform& platform, const std::string& destinationDir,
                    const std::string& fileName, const std::string& extension, bool eml, bool pdf);

// Whether the options ask for NAME.eml / NAME.pdf (a PDF needs a document writer).
bool WantsEml(const RunContext& ctx);
bool WantsPdf(const RunContext& ctx);

// The text of the message's PDF: the message file itself, or in an HTML
// run the text of its markup.
std::string PlainTextOf(std::string_view content, bool html);

// Writes the companions the options ask for beside ctx.output's file, once
// that was written, each through the run's handling of write failures,
// dated and protected as the message file is, and counts them. Returns
// false when the user ended the run after a failure; a companion written in
// part is removed.
bool WriteCompanionFiles(RunContext& ctx);

}  // namespace parlune
