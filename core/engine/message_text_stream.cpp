// The message text stream as a GObject subclass of GMimeStream. GMime's
// parser takes a part's content as a substream of the stream it parses, so
// substreams share the lines and differ only in their bounds.
#include "core/engine/message_text_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace parlune {
namespace {

// The text a stream reads: the lines and where in them it begins.
struct TextSource {
  std::shared_ptr<const MessageLines> lines;
  std::size_t first = 0;
  // Length of the whole text from line `first`, computed once; a stream whose bound_end is -1 ends
  // here.
  gint64 size = 0;
};

struct TextStream {
  GMimeStream parent;
  // Allocated in TextInit and deleted in TextFinalize, because GObject creates instances without
  // running C++ constructors, so the shared_ptr cannot sit in the struct itself.
  TextSource* source;
};

struct TextStreamClass {
  GMimeStreamClass parent;
};

GType TextStreamType();

TextStream* AsTextStream(GMimeStream* stream) { return reinterpret_cast<TextStream*>(stream); }

gint64 BoundEnd(GMimeStream* stream) {
  return stream->bound_end != -1 ? stream->bound_end : AsTextStream(stream)->source->size;
}

ssize_t TextRead(GMimeStream* stream, char* buffer, size_t size) {
  const TextSource& source = *AsTextStream(stream)->source;
  // Positions are offsets into the whole text from `first`, not into the bounds. For example,
  // bound_end 300, position 280 and a 64-byte buffer give wanted = 20. A position past the end
  // gives -1.
  const gint64 left = BoundEnd(stream) - stream->position;
  if (left < 0) return -1;
  const auto wanted = static_cast<std::size_t>(std::min<gint64>(left, static_cast<gint64>(size)));
  const std::size_t n = source.lines->readText(
      source.first, static_cast<std::uint64_t>(stream->position), buffer, wanted);
  stream->position += static_cast<gint64>(n);
  return static_cast<ssize_t>(n);
}

ssize_t TextWrite(GMimeStream*, const char*, size_t) {
  // The stream is read-only.
  errno = EBADF;
  return -1;
}

int TextFlush(GMimeStream*) { return 0; }
int TextClose(GMimeStream*) { return 0; }

gboolean TextEos(GMimeStream* stream) { return stream->position >= BoundEnd(stream); }

int TextReset(GMimeStream*) { return 0; }  // the caller moves to the start

gint64 TextSeek(GMimeStream* stream, gint64 offset, GMimeSeekWhence whence) {
  gint64 target = offset;
  if (whence == GMIME_STREAM_SEEK_CUR) target = stream->position + offset;
  if (whence == GMIME_STREAM_SEEK_END) target = BoundEnd(stream) + offset;
  // A target outside the bounds fails and leaves the position as it was. For example, with bounds
  // 100..300, SEEK_END with -10 moves to 290.
  if (target < stream->bound_start || target > BoundEnd(stream)) {
    errno = EINVAL;
    return -1;
  }
  stream->position = target;
  return target;
}

gint64 TextTell(GMimeStream* stream) { return stream->position; }

// Only the bounded span counts, not the whole text.
gint64 TextLength(GMimeStream* stream) { return BoundEnd(stream) - stream->bound_start; }

GMimeStream* NewTextStream(const TextSource& source, gint64 start, gint64 end) {
  auto* stream = static_cast<TextStream*>(g_object_new(TextStreamType(), nullptr));
  *stream->source = source;
  g_mime_stream_construct(GMIME_STREAM(stream), start, end);
  return GMIME_STREAM(stream);
}

GMimeStream* TextSubstream(GMimeStream* stream, gint64 start, gint64 end) {
  // The substream gets the same lines, first line and size, and only its bounds differ. So `start`
  // and `end` are positions in the same whole text.
  return NewTextStream(*AsTextStream(stream)->source, start, end);
}

void TextInit(GTypeInstance* instance, gpointer) {
  reinterpret_cast<TextStream*>(instance)->source = new TextSource;
}

GObjectClass* gParentClass = nullptr;

void TextFinalize(GObject* object) {
  delete reinterpret_cast<TextStream*>(object)->source;
  // The stream's own TextSource is freed before finalization is passed up to GMimeStream.
  gParentClass->finalize(object);
}

void TextClassInit(gpointer typeClass, gpointer) {
  gParentClass = G_OBJECT_CLASS(g_type_class_peek_parent(typeClass));
  G_OBJECT_CLASS(typeClass)->finalize = TextFinalize;
  GMimeStreamClass* stream = &static_cast<TextStreamClass*>(typeClass)->parent;
  stream->read = TextRead;
  stream->write = TextWrite;
  stream->flush = TextFlush;
  stream->close = TextClose;
  stream->eos = TextEos;
  stream->reset = TextReset;
  stream->seek = TextSeek;
  stream->tell = TextTell;
  stream->length = TextLength;
  stream->substream = TextSubstream;
}

GType TextStreamType() {
  // Registered once, on first use; the static local's initialization runs only once even when
  // threads race.
  static const GType type = [] {
    GTypeInfo info{};
    info.class_size = sizeof(TextStreamClass);
    info.class_init = TextClassInit;
    info.instance_size = sizeof(TextStream);
    info.instance_init = TextInit;
    return g_type_register_static(GMIME_TYPE_STREAM, "ParluneMessageTextStream", &info,
                                  static_cast<GTypeFlags>(0));
  }();
  return type;
}

}  // namespace

GMimeStream* NewMessageTextStream(std::shared_ptr<const MessageLines> lines, std::size_t first) {
  TextSource source;
  // Taken before `lines` is moved from on the next line.
  source.size = static_cast<gint64>(lines->textSize(first));
  source.lines = std::move(lines);
  source.first = first;
  // Bounds from 0 to -1 cover the whole text.
  return NewTextStream(source, 0, -1);
}

}  // namespace parlune
