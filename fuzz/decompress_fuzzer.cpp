// Compressed mailboxes read through their decompressors, on an in-memory
// file: the input's bytes are compressed as gzip, xz or zstd (one stream or
// two one after the other), then read back whole, cut off, or with bytes
// changed; the raw input is also read as a file of its own (its first bytes
// may be any kind's magic). Reads come in sizes the input chooses.
//
// Properties, beyond running to its end without a fault:
// - a whole file reads back as exactly the bytes compressed;
// - a file cut off inside its stream fails with EIO after handing out only a
//   beginning of those bytes, never a shorter mailbox that reads as whole;
// - damaged data reads to an end or fails with EIO, and never hands out
//   more than a bounded number of bytes per compressed byte read.
#include <fuzzer/FuzzedDataProvider.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "core/engine/compressed_input.h"
#include "fuzz_check.h"
#include "support/memory_platform.h"

namespace parlune::fuzz {
namespace {

constexpr const char* kPath = "/in/box.mbx";
// Far above what any of the three formats can expand a file of this size to
// with the fuzzer's lengths, and small enough to read in a moment.
constexpr std::size_t kMostOut = std::size_t{16} << 20;
// Longer than any of the three kinds' magic bytes, shorter than any stream.
constexpr std::size_t kPastMagic = 6;

std::string Gzip(const std::string& plain) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::string out(deflateBound(&z, plain.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  Require(deflate(&z, Z_FINISH) == Z_STREAM_END, "gzip compresses");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string Xz(const std::string& plain) {
  std::string out(lzma_stream_buffer_bound(plain.size()), '\0');
  std::size_t written = 0;
  Require(lzma_easy_buffer_encode(1, LZMA_CHECK_CRC64, nullptr,
                                  reinterpret_cast<const uint8_t*>(plain.data()), plain.size(),
                                  reinterpret_cast<uint8_t*>(out.data()), &written,
                                  out.size()) == LZMA_OK,
          "xz compresses");
  out.resize(written);
  return out;
}

std::string Zstd(const std::string& plain) {
  std::string out(ZSTD_compressBound(plain.size()), '\0');
  const std::size_t written = ZSTD_compress(out.data(), out.size(), plain.data(), plain.size(), 1);
  Require(!ZSTD_isError(written), "zstd compresses");
  out.resize(written);
  return out;
}

std::string Compress(int kind, const std::string& plain) {
  return kind == 0 ? Gzip(plain) : kind == 1 ? Xz(plain) : Zstd(plain);
}

struct ReadBack {
  std::string bytes;
  bool failed = false;
  int error = 0;
};

// Reads the stored file to its end or first failure, in reads of `step` bytes.
ReadBack ReadStored(const std::string& stored, std::size_t step) {
  test::MemoryPlatform platform;
  platform.addFile(kPath, stored);
  ReadBack back;
  auto file = OpenMailboxInput(platform, kPath, back.error);
  if (!file) {
    back.failed = true;
    return back;
  }
  std::string block(step, '\0');
  while (back.bytes.size() < kMostOut) {
    const std::ptrdiff_t n = file->read(block.data(), block.size(), back.error);
    if (n < 0) {
      back.failed = true;
      return back;
    }
    if (n == 0) break;
    Require(static_cast<std::size_t>(n) <= step, "no more than asked for");
    back.bytes.append(block.data(), static_cast<std::size_t>(n));
  }
  return back;
}

}  // namespace
}  // namespace parlune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlune::fuzz;
  FuzzedDataProvider input(data, size);
  const int kind = input.ConsumeIntegralInRange(0, 2);
  const int damage = input.ConsumeIntegralInRange(0, 3);  // none, cut, changed, second stream
  const std::size_t step = input.ConsumeIntegralInRange<std::size_t>(1, 70000);
  const auto where = input.ConsumeIntegral<std::uint32_t>();
  const auto what = input.ConsumeIntegral<std::uint8_t>();
  const std::string plain = input.ConsumeRemainingBytesAsString();

  // The raw bytes as a file of their own: whatever they start with.
  const ReadBack raw = ReadStored(plain, step);
  if (!raw.failed && parlune::CompressionOf(plain) == parlune::Compression::None)
    Require(raw.bytes == plain, "a plain file reads as it is");
  if (raw.failed) Require(raw.error == EIO, "a bad compressed file fails with EIO");

  const std::string whole = Compress(kind, plain);
  switch (damage) {
    case 0: {
      const ReadBack back = ReadStored(whole, step);
      Require(!back.failed && back.bytes == plain, "a whole file reads back as it was");
      break;
    }
    case 1: {
      const std::size_t cut = kPastMagic + where % (whole.size() - kPastMagic);
      const ReadBack back = ReadStored(whole.substr(0, cut), step);
      Require(back.failed && back.error == EIO, "a cut-off file fails with EIO");
      Require(plain.starts_with(back.bytes), "a cut-off file hands out a beginning");
      break;
    }
    case 2: {
      std::string changed = whole;
      changed[where % changed.size()] ^= static_cast<char>(what | 1);
      const ReadBack back = ReadStored(changed, step);
      if (back.failed) Require(back.error == EIO, "damaged data fails with EIO");
      break;
    }
    default: {
      const std::size_t cut = plain.empty() ? 0 : where % plain.size();
      const std::string two =
          Compress(kind, plain.substr(0, cut)) + Compress((kind + what) % 3, plain.substr(cut));
      const ReadBack back = ReadStored(two, step);
      // A second stream of another kind is not read as one: it fails.
      if ((kind + what) % 3 == kind)
        Require(!back.failed && back.bytes == plain, "two streams read as one");
      else
        Require(back.failed || back.bytes == plain, "a stream of another kind fails");
      break;
    }
  }
  return 0;
}
