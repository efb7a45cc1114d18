#include "import/html.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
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

// libxml2's parser gives up at 256 open elements and drops the rest of the text. Markup nested
// deeper than this (no real field comes close) is read with its tags taken out instead.
constexpr int kDeepestMarkup = 200;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view TagName(std::string_view html, std::size_t lt) {
  std::size_t end = lt + 1;
  while (end < html.size() && (IsLetter(html[end]) || (html[end] >= '0' && html[end] <= '9')))
    ++end;
  return html.substr(lt + 1, end - lt - 1);
}

bool IsVoid(std::string_view name) {
  static constexpr std::array kVoid = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                       "input", "link", "meta", "param", "source", "track", "wbr"};
  for (const char* v : kVoid) {
    if (xmlStrncasecmp(BAD_CAST v, BAD_CAST name.data(), static_cast<int>(name.size())) == 0 &&
        std::strlen(v) == name.size())
      return true;
  }
  return false;
}

// Counts open elements as a browser would at most: every start tag that is neither void nor
// self-closed opens one, every end tag closes one.
bool NestsTooDeep(std::string_view html) {
  int depth = 0;
  for (std::size_t lt = html.find('<'); lt != std::string_view::npos && lt + 1 < html.size();
       lt = html.find('<', lt + 1)) {
    if (html[lt + 1] == '/') {
      depth = std::max(depth - 1, 0);
      continue;
    }
    if (!IsLetter(html[lt + 1])) continue;
    const std::size_t gt = html.find('>', lt);
    if (gt == std::string_view::npos) break;
    if (html[gt - 1] == '/' || IsVoid(TagName(html, lt))) continue;
    if (++depth > kDeepestMarkup) return true;
  }
  return false;
}

// The markup without its tags: a <br> for a break or a block, nothing for the others;
// pictures and sounds counted as the parser's reading counts them.
std::string WithoutTags(std::string_view html, std::size_t* media) {
  std::string out;
  out.reserve(html.size());
  for (std::size_t i = 0; i < html.size();) {
    const std::size_t gt = html.find('>', i);
    const bool tag = html[i] == '<' && i + 1 < html.size() &&
                     (IsLetter(html[i + 1]) || html[i + 1] == '/' || html[i + 1] == '!') &&
                     gt != std::string_view::npos;
    if (!tag) {
      out.push_back(html[i++]);
      continue;
    }
    const std::string name(TagName(html, html[i + 1] == '/' ? i + 1 : i));
    xmlNode probe{};
    probe.name = BAD_CAST name.c_str();
    // The text is parsed again, flat: a break stays one by the parser's own reading.
    if (NameIs(&probe, "br") || IsBlock(&probe)) out += "<br>";
    if (html[i + 1] != '/' && media != nullptr &&
        (NameIs(&probe, "img") || NameIs(&probe, "audio") || NameIs(&probe, "video")))
      ++*media;
    i = gt + 1;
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
  std::string flat;
  if (NestsTooDeep(html)) {
    flat = WithoutTags(html, media);
    html = flat;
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
