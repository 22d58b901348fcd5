// HTML to text: the document is parsed (never matched with patterns) and its
// tree walked, so that markup, comments and scripts cannot leak into the
// text, whatever the HTML looks like.
#include "core/engine/mime_html.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <array>
#include <limits>
#include <mutex>
#include <string_view>

namespace parlune {
namespace {

// Elements that stand on lines of their own, and those that also stand
// apart from what surrounds them by an empty line.
constexpr std::array<std::string_view, 16> kLineElements = {
    "div",    "li",     "tr",  "dt",   "dd",       "address", "section", "article",
    "header", "footer", "nav", "form", "fieldset", "figure",  "main",    "center"};
constexpr std::array<std::string_view, 15> kParagraphElements = {
    "p",  "h1", "h2",    "h3",         "h4",  "h5", "h6",  "ul",
    "ol", "dl", "table", "blockquote", "pre", "hr", "body"};

constexpr std::array<std::string_view, 7> kHiddenElements = {
    "script", "style", "head", "title", "noscript", "template", "object"};

bool IsOneOf(std::string_view name, const auto& names) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

std::string_view NameOf(const xmlNode* node) {
  return node->name ? std::string_view(reinterpret_cast<const char*>(node->name)) : "";
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Collects text into lines; white space is collapsed outside <pre>.
class TextBuilder {
 public:
  void text(std::string_view piece, bool preformatted) {
    for (char c : piece) {
      if (preformatted) {
        if (c == '\r') continue;
        if (c == '\n') {
          breakLine();
          continue;
        }
        line_ += c;
      } else if (IsSpace(c)) {
        pendingSpace_ = !line_.empty();
      } else {
        if (pendingSpace_) line_ += ' ';
        pendingSpace_ = false;
        line_ += c;
      }
    }
  }

  // Ends the current line, if it holds anything.
  void endLine() {
    pendingSpace_ = false;
    if (line_.empty()) return;
    out_ += line_;
    out_ += '\n';
    line_.clear();
  }

  // <br>: ends the line, an empty one too.
  void breakLine() {
    pendingSpace_ = false;
    out_ += line_;
    out_ += '\n';
    line_.clear();
  }

  // One empty line between paragraphs, never more.
  void paragraph() {
    endLine();
    if (!out_.empty() && !EndsWith(out_, "\n\n")) out_ += '\n';
  }

  std::string take() {
    endLine();
    while (!out_.empty() && out_.back() == '\n') out_.pop_back();
    return std::move(out_);
  }

 private:
  static bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  }

  std::string out_;
  std::string line_;
  bool pendingSpace_ = false;
};

std::string TextOf(const xmlNode* node) {
  std::string text;
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type == XML_TEXT_NODE && child->content)
      text += reinterpret_cast<const char*>(child->content);
    else if (child->type == XML_ELEMENT_NODE)
      text += TextOf(child);
  }
  return text;
}

std::string Trimmed(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsSpace(text[first])) ++first;
  while (last > first && IsSpace(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

// The target of a link, as text; nothing for a link to the same document.
std::string LinkTarget(const xmlNode* node) {
  xmlChar* href = xmlGetProp(node, reinterpret_cast<const xmlChar*>("href"));
  if (!href) return {};
  std::string target = Trimmed(reinterpret_cast<const char*>(href));
  xmlFree(href);
  if (!target.empty() && target.front() == '#') return {};
  return target;
}

void Walk(const xmlNode* node, TextBuilder& out, bool preformatted, int depth) {
  // Deeper than any real document; a hostile one stops here.
  constexpr int kDeepest = 256;
  if (depth > kDeepest) return;
  for (const xmlNode* child = node; child; child = child->next) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      if (child->content) out.text(reinterpret_cast<const char*>(child->content), preformatted);
      continue;
    }
    if (child->type != XML_ELEMENT_NODE) continue;
    std::string_view name = NameOf(child);
    if (IsOneOf(name, kHiddenElements)) continue;
    if (name == "br") {
      out.breakLine();
      continue;
    }
    bool paragraph = IsOneOf(name, kParagraphElements);
    bool line = paragraph || IsOneOf(name, kLineElements);
    if (paragraph)
      out.paragraph();
    else if (line)
      out.endLine();
    if (name == "td" || name == "th") out.text(" ", false);
    Walk(child->children, out, preformatted || name == "pre", depth + 1);
    if (name == "a") {
      std::string target = LinkTarget(child);
      if (!target.empty() && target != Trimmed(TextOf(child))) {
        out.text(" ", false);
        out.text(target, false);
        out.text(" ", false);
      }
    }
    if (name == "img") {
      xmlChar* alt = xmlGetProp(child, reinterpret_cast<const xmlChar*>("alt"));
      if (alt) {
        out.text(reinterpret_cast<const char*>(alt), false);
        xmlFree(alt);
      }
    }
    if (paragraph)
      out.paragraph();
    else if (line)
      out.endLine();
  }
}

}  // namespace

std::string HtmlToText(std::string_view html) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { xmlInitParser(); });
  if (html.empty() || html.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return {};
  htmlDocPtr doc = htmlReadMemory(
      html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
      HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  if (!doc) return {};
  TextBuilder out;
  if (xmlNode* root = xmlDocGetRootElement(doc)) Walk(root, out, false, 0);
  xmlFreeDoc(doc);
  return out.take();
}

}  // namespace parlune
