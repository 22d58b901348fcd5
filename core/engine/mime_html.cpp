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

constexpr std::array<std::string_view, 31> kBlockElements = {
    "p",      "div", "br",   "tr",       "li",      "ul",      "ol",         "h1",
    "h2",     "h3",  "h4",   "h5",       "h6",      "table",   "blockquote", "pre",
    "hr",     "dl",  "dt",   "dd",       "address", "section", "article",    "header",
    "footer", "nav", "form", "fieldset", "figure",  "main",    "center"};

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

  // Ends the current line; empty lines never pile up beyond one.
  void breakLine() {
    pendingSpace_ = false;
    if (line_.empty()) {
      if (!out_.empty() && !lastWasEmpty_) {
        out_ += '\n';
        lastWasEmpty_ = true;
      }
      return;
    }
    out_ += line_;
    out_ += '\n';
    line_.clear();
    lastWasEmpty_ = false;
  }

  std::string take() {
    breakLine();
    while (!out_.empty() && out_.back() == '\n') out_.pop_back();
    return std::move(out_);
  }

 private:
  std::string out_;
  std::string line_;
  bool pendingSpace_ = false;
  bool lastWasEmpty_ = false;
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
    bool block = IsOneOf(name, kBlockElements);
    if (block) out.breakLine();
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
    if (block || name == "p") out.breakLine();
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
