// A message's PDF: its text (the heading fields and the body as its text
// file has them, then the list of saved parts) in pages with their numbers,
// then its images, each scaled to fit the page. The document's title,
// author and creation date are the message's subject, sender and date.
#include "pdf/pdf_writer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fribidi.h>
#include <langinfo.h>
#include <locale.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "core/base/utf8.h"
#include "pdf/pdf_images.h"

namespace parlune {
namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kMargin = 56;        // points: about 2 cm
constexpr double kFooterHeight = 24;  // the page number's room below the text
constexpr const char* kTextFont = "DejaVu Sans 9";
constexpr const char* kFooterFont = "DejaVu Sans 8";

struct PageSize {
  double width, height;
};

PageSize SizeOf(Paper paper) {
  return paper == Paper::Letter ? PageSize{612, 792}
                                : PageSize{210 * kPointsPerMm, 297 * kPointsPerMm};
}

// Text Pango shows as written: tabs and line ends stay; other control
// characters (a NUL, a form feed) become spaces.
std::string ShowableText(std::string_view text) {
  std::string shown = AsUtf8(text);
  for (char& c : shown) {
    const auto code = static_cast<unsigned char>(c);
    if ((code < 0x20 && c != '\n' && c != '\t') || code == 0x7F) c = ' ';
  }
  return shown;
}

// "2026-03-05T14:05:09", the form Cairo writes as the PDF's date.
std::string IsoDate(const DateParts& d) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  return text;
}

bool DateFitsPdf(const DateParts& d) {
  return d.usable() && d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 &&
         d.day >= 1 && d.day <= 31 && d.hour >= 0 && d.hour < 24 && d.minute >= 0 &&
         d.minute < 60 && d.second >= 0 && d.second < 61;
}

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

template <typename T, void (*Free)(T*)>
struct Freed {
  void operator()(T* p) const { Free(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, Freed<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Freed<cairo_t, cairo_destroy>>;
void Unref(void* object) { g_object_unref(object); }
using Layout = std::unique_ptr<PangoLayout, Freed<void, Unref>>;
using FontDescription =
    std::unique_ptr<PangoFontDescription, Freed<PangoFontDescription, pango_font_description_free>>;

// A layout for the surface in `font`. Glyphs stay where the font's own
// advances put them: Pango would round each position to a whole point,
// which on paper spaces letters unevenly and costs every glyph its own
// offset in the page's content.
Layout NewLayout(cairo_t* cr, const char* font) {
  Layout layout(pango_cairo_create_layout(cr));
  pango_context_set_round_glyph_positions(pango_layout_get_context(layout.get()), FALSE);
  pango_layout_context_changed(layout.get());
  FontDescription description(pango_font_description_from_string(font));
  pango_layout_set_font_description(layout.get(), description.get());
  return layout;
}

// Lays the pages out one after another on the surface.
class Pages {
 public:
  Pages(cairo_t* cr, PageSize size)
      : cr_(cr), size_(size), bottom_(size.height - kMargin - kFooterHeight) {}

  double contentWidth() const { return size_.width - 2 * kMargin; }
  double contentHeight() const { return bottom_ - kMargin; }
  double y() const { return y_; }
  double room() const { return bottom_ - y_; }
  void advance(double height) { y_ += height; }

  void newPage() {
    finishPage();
    y_ = kMargin;
  }

  // The number at the foot of the page, then the page itself.
  void finishPage() {
    ++number_;
    Layout footer = NewLayout(cr_, kFooterFont);
    const std::string text = std::to_string(number_);
    pango_layout_set_text(footer.get(), text.c_str(), -1);
    int width = 0, height = 0;
    pango_layout_get_size(footer.get(), &width, &height);
    cairo_move_to(cr_, (size_.width - width / double(PANGO_SCALE)) / 2,
                  size_.height - kMargin - height / double(PANGO_SCALE));
    pango_cairo_show_layout(cr_, footer.get());
    cairo_show_page(cr_);
  }

 private:
  cairo_t* cr_;
  PageSize size_;
  double bottom_;
  double y_ = kMargin;
  int number_ = 0;
};

// A paragraph whose direction is its own: one with a strong character.
// Pango gives a paragraph without one the direction of the paragraph before.
bool HasStrongCharacter(std::string_view paragraph) {
  const char* end = paragraph.data() + paragraph.size();
  for (const char* p = paragraph.data(); p < end; p = g_utf8_next_char(p))
    if (FRIBIDI_IS_STRONG(fribidi_get_bidi_type(g_utf8_get_char(p)))) return true;
  return false;
}

// The text cut into runs of whole paragraphs, each run after the first
// beginning with a paragraph of its own direction, so that every paragraph
// is laid out as in one layout of the whole text. Pango lays out each
// paragraph of a layout in time that grows with the whole text; runs keep
// a long message linear.
std::vector<std::string_view> ParagraphRuns(std::string_view text) {
  std::vector<std::string_view> runs;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string_view::npos;
       end = text.find('\n', end + 1)) {
    const std::size_t next = text.find('\n', end + 1);
    const std::string_view paragraph =
        text.substr(end + 1, next == std::string_view::npos ? next : next - end - 1);
    if (!HasStrongCharacter(paragraph)) continue;
    runs.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  runs.push_back(text.substr(start));
  return runs;
}

// Each line of the layout on the page where it fits.
void ShowLines(cairo_t* cr, Pages& pages, PangoLayout* layout) {
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    const double height = logical.height / double(PANGO_SCALE);
    if (height > pages.room() && pages.room() < pages.contentHeight()) pages.newPage();
    const double above = (pango_layout_iter_get_baseline(iter) - logical.y) / double(PANGO_SCALE);
    cairo_move_to(cr, kMargin + logical.x / double(PANGO_SCALE), pages.y() + above);
    pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
    pages.advance(height);
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
}

// The text in lines broken at words.
void ShowText(cairo_t* cr, Pages& pages, const std::string& text) {
  Layout layout = NewLayout(cr, kTextFont);
  pango_layout_set_width(layout.get(), static_cast<int>(pages.contentWidth() * PANGO_SCALE));
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  for (std::string_view run : ParagraphRuns(text)) {
    pango_layout_set_text(layout.get(), run.data(), static_cast<int>(run.size()));
    ShowLines(cr, pages, layout.get());
  }
}

// An image scaled down to the text's width and the page's height, never up.
void ShowImage(cairo_t* cr, Pages& pages, cairo_surface_t* image) {
  constexpr double kGap = 12;
  const double width = cairo_image_surface_get_width(image);
  const double height = cairo_image_surface_get_height(image);
  const double scale =
      std::min({1.0, pages.contentWidth() / width, (pages.contentHeight() - kGap) / height});
  if (height * scale + kGap > pages.room()) pages.newPage();
  pages.advance(kGap);
  cairo_save(cr);
  cairo_translate(cr, kMargin, pages.y());
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  pages.advance(height * scale);
}

void SetMetadata(cairo_surface_t* surface, const DocumentMessage& message) {
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE,
                                 ShowableText(message.title).c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_AUTHOR,
                                 ShowableText(message.author).c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Parlune");
  if (DateFitsPdf(message.date))
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE,
                                   IsoDate(message.date).c_str());
}

}  // namespace

Paper PaperOfLocale() {
  locale_t locale = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return Paper::A4;
  // glibc answers the width in millimetres in the low word of the pointer's value.
  const auto width = static_cast<std::uint32_t>(
      reinterpret_cast<std::uintptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, locale)));
  freelocale(locale);
  return width == 216 ? Paper::Letter : Paper::A4;
}

bool PdfWriter::write(const DocumentMessage& message, std::string& out, std::string& error) const {
  out.clear();
  const PageSize size = SizeOf(paper_);
  Surface surface(
      cairo_pdf_surface_create_for_stream(AppendToString, &out, size.width, size.height));
  SetMetadata(surface.get(), message);
  {
    Cairo cr(cairo_create(surface.get()));
    Pages pages(cr.get(), size);
    ShowText(cr.get(), pages, ShowableText(message.text));
    for (const DocumentImage& image : message.images) {
      Surface picture(ImageSurface(image.contentType, image.bytes));
      if (picture) ShowImage(cr.get(), pages, picture.get());
    }
    pages.finishPage();
  }
  cairo_surface_finish(surface.get());
  const cairo_status_t status = cairo_surface_status(surface.get());
  if (status == CAIRO_STATUS_SUCCESS) return true;
  error = cairo_status_to_string(status);
  out.clear();
  return false;
}

}  // namespace parlune
