// Decompression as a filter between the file and the line reader: each read
// asks the decompressor for at most the bytes wanted, feeding it the file's
// bytes a block at a time, so memory stays bounded whatever the file's size.
// Files made of several streams (concatenated gzip members, xz streams, zstd
// frames) read as one.
#include "core/engine/compressed_input.h"

#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace parlune {
namespace {

constexpr std::size_t kInputBlock = 1 << 16;

// The first bytes, read to tell the kind, handed out again before the rest.
class PrefixedFile final : public InputFile {
 public:
  PrefixedFile(std::string prefix, std::unique_ptr<InputFile> file)
      : prefix_(std::move(prefix)), file_(std::move(file)) {}
  std::ptrdiff_t read(char* buffer, std::size_t size, int& error) override {
    if (taken_ < prefix_.size()) {
      std::size_t n = std::min(size, prefix_.size() - taken_);
      std::memcpy(buffer, prefix_.data() + taken_, n);
      taken_ += n;
      return static_cast<std::ptrdiff_t>(n);
    }
    return file_->read(buffer, size, error);
  }

 private:
  std::string prefix_;
  std::size_t taken_ = 0;
  std::unique_ptr<InputFile> file_;
};

// What every decompressor shares: the compressed bytes waiting in `in_`.
// A subclass's step() turns input into output and says how it went.
class Decompressor : public InputFile {
 public:
  explicit Decompressor(std::unique_ptr<InputFile> file)
      : file_(std::move(file)), in_(kInputBlock) {}

  std::ptrdiff_t read(char* buffer, std::size_t size, int& error) override {
    if (error_ != 0) return fail(error);
    while (!finished_) {
      if (inAvailable_ == 0 && !inputEnded_ && !refill()) return fail(error);
      std::size_t produced = 0;
      Step step = this->step(buffer, size, produced);
      if (step == Step::Failed) {
        error_ = EIO;
        return fail(error);
      }
      if (step == Step::StreamEnded) streamEnded_ = true;
      if (produced > 0) return static_cast<std::ptrdiff_t>(produced);
      if (inAvailable_ == 0 && inputEnded_) {
        // The file ended: complete only when the last stream did.
        if (!streamEnded_) {
          error_ = EIO;
          return fail(error);
        }
        finished_ = true;
      }
    }
    return 0;
  }

 protected:
  enum class Step { Going, StreamEnded, Failed };
  virtual Step step(char* out, std::size_t size, std::size_t& produced) = 0;

  const unsigned char* input() const { return in_.data() + inStart_; }
  std::size_t inputAvailable() const { return inAvailable_; }
  void consumed(std::size_t count) {
    inStart_ += count;
    inAvailable_ -= count;
    if (count > 0) streamEnded_ = false;  // a further stream has begun
  }
  bool inputEnded() const { return inputEnded_ && inAvailable_ == 0; }

 private:
  bool refill() {
    int error = 0;
    std::ptrdiff_t count = file_->read(reinterpret_cast<char*>(in_.data()), in_.size(), error);
    if (count < 0) {
      error_ = error != 0 ? error : EIO;
      return false;
    }
    inStart_ = 0;
    inAvailable_ = static_cast<std::size_t>(count);
    if (count == 0) inputEnded_ = true;
    return true;
  }
  std::ptrdiff_t fail(int& error) const {
    error = error_;
    return -1;
  }

  std::unique_ptr<InputFile> file_;
  std::vector<unsigned char> in_;
  std::size_t inStart_ = 0;
  std::size_t inAvailable_ = 0;
  bool inputEnded_ = false;
  bool streamEnded_ = false;
  bool finished_ = false;
  int error_ = 0;
};

class GzipInput final : public Decompressor {
 public:
  explicit GzipInput(std::unique_ptr<InputFile> file) : Decompressor(std::move(file)) {
    ready_ = inflateInit2(&z_, 15 + 16) == Z_OK;  // gzip wrapper only
  }
  ~GzipInput() override {
    if (ready_) inflateEnd(&z_);
  }

 private:
  Step step(char* out, std::size_t size, std::size_t& produced) override {
    if (!ready_) return Step::Failed;
    if (inputAvailable() == 0) return Step::Going;
    if (atMemberEnd_) {
      inflateReset(&z_);
      atMemberEnd_ = false;
    }
    z_.next_in = const_cast<Bytef*>(input());
    z_.avail_in = static_cast<uInt>(inputAvailable());
    z_.next_out = reinterpret_cast<Bytef*>(out);
    z_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    int result = inflate(&z_, Z_NO_FLUSH);
    std::size_t used = inputAvailable() - z_.avail_in;
    produced = static_cast<std::size_t>(reinterpret_cast<char*>(z_.next_out) - out);
    consumed(used);
    if (result == Z_STREAM_END) {
      atMemberEnd_ = true;
      return Step::StreamEnded;
    }
    if (result == Z_OK || (result == Z_BUF_ERROR && used == 0 && produced == 0)) return Step::Going;
    return Step::Failed;
  }

  z_stream z_{};
  bool ready_ = false;
  bool atMemberEnd_ = false;
};

class XzInput final : public Decompressor {
 public:
  explicit XzInput(std::unique_ptr<InputFile> file) : Decompressor(std::move(file)) {
    ready_ = lzma_stream_decoder(&lz_, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK;
  }
  ~XzInput() override { lzma_end(&lz_); }

 private:
  Step step(char* out, std::size_t size, std::size_t& produced) override {
    if (!ready_) return Step::Failed;
    lz_.next_in = input();
    lz_.avail_in = inputAvailable();
    lz_.next_out = reinterpret_cast<std::uint8_t*>(out);
    lz_.avail_out = size;
    // With concatenated streams the decoder wants to hear of the file's end.
    lzma_ret result = lzma_code(&lz_, inputEnded() ? LZMA_FINISH : LZMA_RUN);
    std::size_t used = inputAvailable() - lz_.avail_in;
    produced = size - lz_.avail_out;
    consumed(used);
    if (result == LZMA_STREAM_END) return Step::StreamEnded;
    if (result == LZMA_OK || result == LZMA_BUF_ERROR) return Step::Going;
    return Step::Failed;
  }

  lzma_stream lz_ = LZMA_STREAM_INIT;
  bool ready_ = false;
};

class ZstdInput final : public Decompressor {
 public:
  explicit ZstdInput(std::unique_ptr<InputFile> file)
      : Decompressor(std::move(file)), ctx_(ZSTD_createDStream()) {}
  ~ZstdInput() override { ZSTD_freeDStream(ctx_); }

 private:
  Step step(char* out, std::size_t size, std::size_t& produced) override {
    if (ctx_ == nullptr) return Step::Failed;
    ZSTD_inBuffer in{input(), inputAvailable(), 0};
    ZSTD_outBuffer o{out, size, 0};
    std::size_t result = ZSTD_decompressStream(ctx_, &o, &in);
    if (ZSTD_isError(result) != 0) return Step::Failed;
    produced = o.pos;
    consumed(in.pos);
    return result == 0 ? Step::StreamEnded : Step::Going;
  }

  ZSTD_DStream* ctx_;
};

// Reads until `count` bytes are held or the file ends; with `once`, with a
// single read, as a plain file gives its first block.
bool ReadHead(InputFile& file, std::string& head, std::size_t count, int& error, bool once) {
  head.resize(count);
  std::size_t have = 0;
  while (have < count) {
    std::ptrdiff_t n = file.read(head.data() + have, count - have, error);
    if (n < 0) return false;
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
    if (once) break;
  }
  head.resize(have);
  return true;
}

}  // namespace

Compression CompressionOf(std::string_view head) {
  if (head.starts_with("\x1f\x8b")) return Compression::Gzip;
  if (head.starts_with(std::string_view("\xfd\x37zXZ\0", 6))) return Compression::Xz;
  if (head.starts_with("\x28\xb5\x2f\xfd")) return Compression::Zstd;
  return Compression::None;
}

std::unique_ptr<InputFile> ReadAhead(std::unique_ptr<InputFile> file, std::size_t count,
                                     std::string& head, int& error) {
  if (!ReadHead(*file, head, count, error, false)) return nullptr;
  return std::make_unique<PrefixedFile>(head, std::move(file));
}

std::unique_ptr<InputFile> OpenMailboxInput(Platform& platform, const std::string& path, int& error,
                                            std::string* head) {
  std::unique_ptr<InputFile> file = platform.openForReading(path, error);
  if (!file) return nullptr;
  // One read of the first block tells the kind, and for a plain file its
  // first line too.
  std::string rawHead;
  if (!ReadHead(*file, rawHead, kHeadBytes, error, true)) return nullptr;
  Compression kind = CompressionOf(rawHead);
  if (kind == Compression::None && head != nullptr) *head = rawHead;
  std::unique_ptr<InputFile> raw =
      std::make_unique<PrefixedFile>(std::move(rawHead), std::move(file));
  std::unique_ptr<InputFile> decompressed;
  switch (kind) {
    case Compression::Gzip:
      decompressed = std::make_unique<GzipInput>(std::move(raw));
      break;
    case Compression::Xz:
      decompressed = std::make_unique<XzInput>(std::move(raw));
      break;
    case Compression::Zstd:
      decompressed = std::make_unique<ZstdInput>(std::move(raw));
      break;
    case Compression::None:
      return raw;
  }
  if (head == nullptr) return decompressed;
  return ReadAhead(std::move(decompressed), kHeadBytes, *head, error);
}

}  // namespace parlune
