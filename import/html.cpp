#include "import/html.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <array>
#include <cstring>
#include <string>

#include "import/text.h"

namespace recallix::import {

namespace {

bool NameIs(const xmlNode* node, const char* name) {
  return node->name != nullptr && xmlStrcasecmp(node->name, BAD_CAST name) == 0;
}

bool IsBlock(const xmlNode* node) {
  static constexpr std::array kBlocks = {
      "address", "article", "aside",  "blockquote", "center", "dd", "div",    "dl",
      "dt",      "figure",  "footer", "h1",         "h2",     "h3", "h4",     "h5",
      "h6",      "header",  "hr",     "li",         "ol",     "p",  "pre",    "section",
      "table",   "tbody",   "thead",  "tfoot",      "tr",     "ul", "caption"};
  for (const char* name : kBlocks) {
    if (NameIs(node, name)) return true;
  }
  return false;
}

// Text as HTML shows it: a line break in the source is white space like a blank; only <br>,
// block elements and preformatted text break lines.
void AppendSourceText(std::string_view text, bool preformatted, std::string& out) {
  for (const char c : text) out.push_back(!preformatted && (c == '\n' || c == '\r') ? ' ' : c);
}

void Collect(const xmlNode* node, std::string& out, std::size_t* media, bool preformatted = false) {
  for (; node != nullptr; node = node->next) {
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      if (node->content != nullptr)
        AppendSourceText(reinterpret_cast<const char*>(node->content), preformatted, out);
      continue;
    }
    if (node->type != XML_ELEMENT_NODE) continue;
    if (NameIs(node, "br")) {
      out.push_back('\n');
    } else if (NameIs(node, "img") || NameIs(node, "audio") || NameIs(node, "video")) {
      if (media != nullptr) ++*media;
    } else if (NameIs(node, "script") || NameIs(node, "style") || NameIs(node, "head")) {
      // Neither is text a reader sees.
    } else if (NameIs(node, "td") || NameIs(node, "th")) {
      out.push_back(' ');
      Collect(node->children, out, media);
      out.push_back(' ');
    } else if (IsBlock(node)) {
      out.push_back('\n');
      Collect(node->children, out, media, preformatted || NameIs(node, "pre"));
      out.push_back('\n');
    } else {
      Collect(node->children, out, media, preformatted);
    }
  }
}

// Anki keeps sound as text, "[sound:name.mp3]", beside the HTML.
std::string WithoutSoundTags(std::string_view text, std::size_t* media) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 7) == "[sound:") {
      const std::size_t end = text.find(']', i + 7);
      if (end != std::string_view::npos) {
        if (media != nullptr) ++*media;
        i = end + 1;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

}  // namespace

std::string HtmlToText(std::string_view html, std::size_t* media) {
  // Text without markup or entities needs no parser, and most fields are such text.
  if (html.find_first_of("<&") == std::string_view::npos) {
    std::string text;
    AppendSourceText(html, false, text);
    return PlainText(text, media);
  }
  const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                      HTML_PARSE_NONET | HTML_PARSE_NODEFDTD | HTML_PARSE_COMPACT;
  htmlDocPtr doc =
      htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", options);
  std::string text;
  if (doc != nullptr) {
    Collect(xmlDocGetRootElement(doc), text, media);
    xmlFreeDoc(doc);
  }
  return PlainText(text, media);
}

std::string PlainText(std::string_view text, std::size_t* media) {
  if (text.find("[sound:") == std::string_view::npos) return TidyLines(text);
  return TidyLines(WithoutSoundTags(text, media));
}

}  // namespace recallix::import
