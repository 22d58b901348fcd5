// PDF files of messages: Cairo's PDF surface with text laid out by Pango
// (every script through fontconfig's fonts, right-to-left paragraphs, lines
// broken at words). A layer of its own, so that the engine links neither;
// the front ends hand one to the run.
#pragma once

#include <string>

#include "core/engine/run.h"

namespace parlune {

enum class Paper { A4, Letter };

// The paper of the user's locale (LC_PAPER, else LC_ALL or LANG): Letter
// where it is 216 mm wide, A4 everywhere else.
Paper PaperOfLocale();

class PdfWriter final : public DocumentWriter {
 public:
  explicit PdfWriter(Paper paper = PaperOfLocale()) : paper_(paper) {}
  bool write(const DocumentMessage& message, std::string& out, std::string& error) const override;

 private:
  Paper paper_;
};

}  // namespace parlune
