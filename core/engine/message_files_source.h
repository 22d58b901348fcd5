// Messages kept one to a file (a Maildir folder, a folder of .eml files, a
// single message file) as a message source. A message has no separator line:
// its date is its Date: field's, else its file's time; its lines are counted
// as they are, and offsets run on from file to file as if the files stood
// one after another.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/engine/mailbox_kinds.h"
#include "core/engine/message_source.h"
#include "core/options/option_set.h"
#include "core/platform/line_reader.h"
#include "core/platform/platform.h"

namespace parlune {

class MessageFilesSource final : public MessageSource {
 public:
  // `platform` and `options` are not owned and must outlive the source.
  MessageFilesSource(Platform& platform, const OptionSet& options,
                     std::vector<MessageFileEntry> files,
                     std::size_t pieceLimit = LineReader::kWholeLines)
      : platform_(platform), options_(options), files_(std::move(files)), pieceLimit_(pieceLimit) {}

  void beginMessage(MessageRecord& message) override;
  Read nextLine(MessageRecord& message, std::string_view& line) override;
  std::int64_t lineOffset() const override { return lineOffset_; }
  std::size_t lineBytes() const override { return lineBytes_; }
  std::string_view lineEnd() const override { return lineEnd_; }
  bool lineGoesOn() const override { return reader_ && reader_->lineGoesOn(); }
  bool nextPiece(std::string_view& piece) override;
  ScanOutcome skipFromLine(std::string_view line) override;
  ScanOutcome skipFromEnd() override;
  bool atEnd() override;
  int error() const override { return error_; }
  bool opensAnother() const override { return false; }

 private:
  void closeFile();

  Platform& platform_;
  const OptionSet& options_;
  std::vector<MessageFileEntry> files_;
  std::size_t pieceLimit_;
  std::size_t next_ = 0;                // the file the next message comes from
  std::unique_ptr<LineReader> reader_;  // the open message's file
  std::int64_t base_ = 0;               // bytes of the files before the open one
  std::int64_t lineOffset_ = 0;
  std::size_t lineBytes_ = 0;
  std::string_view lineEnd_;
  int error_ = 0;
};

}  // namespace parlune
