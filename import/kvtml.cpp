// KVTML, the XML vocabulary format of the KDE education programs: version 2.0 (identifiers,
// entries of translations) and 1.x (<e> elements holding an original <o> and translations <t>).
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/html.h"
#include "import/readers.h"
#include "import/text.h"
#include "util/messagetext.h"

namespace recallix::import {

namespace {

using Doc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

bool NameIs(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

const xmlNode* Child(const xmlNode* parent, const char* name) {
  for (const xmlNode* c = parent->children; c != nullptr; c = c->next) {
    if (NameIs(c, name)) return c;
  }
  return nullptr;
}

// What reading a document's text may cost, in bytes of text and nodes visited, counted over
// the whole document. Entities are left unexpanded by the parser (no XML_PARSE_NOENT) and
// expanded here, so a few kilobytes of nested entities cannot become gigabytes: a real deck
// reads each text a couple of times, well inside kExpansionFactor times its size.
struct Expansion {
  static constexpr std::size_t kExpansionFactor = 8;
  static constexpr std::size_t kFloor = std::size_t{1} << 20;
  static constexpr int kDeepestEntity = 40;
  explicit Expansion(std::size_t documentBytes) : left(kExpansionFactor * documentBytes + kFloor) {}
  bool Spend(std::size_t n) {
    if (n > left) {
      left = 0;
      exceeded = true;
      return false;
    }
    left -= n;
    return true;
  }
  std::size_t left;
  bool exceeded = false;
};

void AppendText(const xmlNode* node, std::string& out, Expansion& x, int depth) {
  for (; node != nullptr && !x.exceeded; node = node->next) {
    if (!x.Spend(1)) return;
    switch (node->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (node->content != nullptr) {
          const std::size_t n = std::strlen(reinterpret_cast<const char*>(node->content));
          if (!x.Spend(n)) return;
          out.append(reinterpret_cast<const char*>(node->content), n);
        }
        break;
      case XML_ENTITY_REF_NODE: {
        if (depth >= Expansion::kDeepestEntity) {
          x.exceeded = true;
          return;
        }
        const xmlEntity* entity = xmlGetDocEntity(node->doc, node->name);
        if (entity == nullptr) break;
        if (entity->children != nullptr) {
          AppendText(entity->children, out, x, depth + 1);
        } else if (entity->content != nullptr) {
          const std::size_t n = std::strlen(reinterpret_cast<const char*>(entity->content));
          if (!x.Spend(n)) return;
          out.append(reinterpret_cast<const char*>(entity->content), n);
        }
        break;
      }
      case XML_ELEMENT_NODE:
        AppendText(node->children, out, x, depth);
        break;
      default:
        break;
    }
  }
}

std::string Attribute(const xmlNode* node, const char* name, Expansion& x) {
  for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    if (a->ns == nullptr && xmlStrcmp(a->name, BAD_CAST name) == 0) {
      std::string out;
      AppendText(a->children, out, x, 0);
      return out;
    }
  }
  // A default the document's own DTD gives, already a plain string.
  xmlChar* value = xmlGetNoNsProp(node, BAD_CAST name);
  if (value == nullptr) return {};
  std::string out(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return out;
}

// The text of an element, tidied; KVTML holds plain text, not markup.
std::string TextOf(const xmlNode* node, std::size_t* media, Expansion& x) {
  if (node == nullptr) return {};
  std::string out;
  AppendText(node->children, out, x, 0);
  return PlainText(out, media);
}

// The encoding the XML declaration names, lower case; empty when it names none.
std::string DeclaredEncoding(std::string_view bytes) {
  if (bytes.substr(0, 5) != "<?xml") return {};
  const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
  const std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return {};
  const std::size_t open = declaration.find_first_of("\"'", at);
  if (open == std::string_view::npos) return {};
  const std::size_t close = declaration.find(declaration[open], open + 1);
  return Lower(declaration.substr(open + 1, close - open - 1));
}

struct FirstError {
  bool seen = false;
  int line = 0;
  int column = 0;
  std::string message;
  static void Record(void* self, xmlErrorPtr error) {
    auto* first = static_cast<FirstError*>(self);
    if (first->seen || error == nullptr || error->level < XML_ERR_ERROR) return;
    first->seen = true;
    first->line = error->line;
    first->column = error->int2;
    first->message = error->message != nullptr ? error->message : "";
    while (!first->message.empty() &&
           (first->message.back() == '\n' || first->message.back() == ' '))
      first->message.pop_back();
  }
};

// --from and --to choose between translations; a list of words has only one.
ImportError OneLanguage() {
  return {"", _("the deck has one language (a word list: its comments ask, its words answer); "
                "--from and --to need a deck of two or more")};
}

ImportError LanguagesOutOfRange(int count) {
  return {"", Formatted(P_("the deck has %d language (0 to %d); --from and --to must name two of "
                           "them",
                           "the deck has %d languages (0 to %d); --from and --to must name two "
                           "of them",
                           count),
                        count, count - 1)};
}

// A translation's id as a number: its leading digits past blanks, 0 for none.
int IdentifierNumber(std::string_view id) {
  while (!id.empty() && (id.front() == ' ' || id.front() == '\t')) id.remove_prefix(1);
  int n = 0;
  std::from_chars(id.data(), id.data() + id.size(), n);
  return n;
}

void ReadVersion2(const xmlNode* root, const Languages& languages, int identifiers, Deck& deck,
                  Expansion& x) {
  const xmlNode* entries = Child(root, "entries");
  if (entries == nullptr) return;
  const bool oneLanguage = identifiers < 2;
  for (const xmlNode* e = entries->children; e != nullptr; e = e->next) {
    if (!NameIs(e, "entry")) continue;
    std::map<int, const xmlNode*> translations;
    for (const xmlNode* t = e->children; t != nullptr; t = t->next) {
      if (!NameIs(t, "translation")) continue;
      const std::string id = Attribute(t, "id", x);
      translations.emplace(IdentifierNumber(id), t);
    }
    auto translation = [&](int id) -> const xmlNode* {
      const auto it = translations.find(id);
      return it == translations.end() ? nullptr : it->second;
    };
    std::size_t* media = &deck.counts.mediaDropped;
    std::string question, answer;
    if (oneLanguage) {
      // A one-language deck is a list of words with clues: the clue asks, the word answers.
      const xmlNode* t = translation(0);
      if (t != nullptr) {
        question = TextOf(Child(t, "comment"), media, x);
        answer = TextOf(Child(t, "text"), media, x);
      }
    } else {
      if (const xmlNode* t = translation(languages.from))
        question = TextOf(Child(t, "text"), media, x);
      if (const xmlNode* t = translation(languages.to)) answer = TextOf(Child(t, "text"), media, x);
    }
    AddCard(deck, std::move(question), std::move(answer), "entry " + Attribute(e, "id", x));
  }
}

// 1.x: every <e> anywhere below the root; its <o> is translation 0, its n-th <t> translation n.
// A deck whose <t> elements are all empty is one-language: the remark ("r") of <o> asks.
void CollectEntries(const xmlNode* node, std::vector<const xmlNode*>& entries, bool& anyTranslation,
                    Expansion& x) {
  for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
    if (NameIs(c, "e")) {
      entries.push_back(c);
      for (const xmlNode* t = c->children; t != nullptr && !anyTranslation; t = t->next)
        anyTranslation = NameIs(t, "t") && !TextOf(t, nullptr, x).empty();
    } else if (c->type == XML_ELEMENT_NODE) {
      CollectEntries(c, entries, anyTranslation, x);
    }
  }
}

std::optional<ImportError> ReadVersion1(const xmlNode* root, const Languages& languages, Deck& deck,
                                        Expansion& x) {
  std::vector<const xmlNode*> entries;
  bool anyTranslation = false;
  CollectEntries(root, entries, anyTranslation, x);
  if (languages.given) {
    if (!anyTranslation) return OneLanguage();
    // The original and as many translations as the fullest entry holds.
    std::size_t count = 0;
    for (const xmlNode* e : entries) {
      std::size_t sides = 1;
      for (const xmlNode* t = e->children; t != nullptr; t = t->next) sides += NameIs(t, "t");
      count = std::max(count, sides);
    }
    if (static_cast<std::size_t>(std::max(languages.from, languages.to)) >= count)
      return LanguagesOutOfRange(static_cast<int>(count));
  }
  std::size_t* media = &deck.counts.mediaDropped;
  int number = 0;
  for (const xmlNode* e : entries) {
    ++number;
    std::vector<const xmlNode*> sides;
    if (const xmlNode* o = Child(e, "o")) sides.push_back(o);
    if (sides.empty()) sides.push_back(nullptr);
    for (const xmlNode* t = e->children; t != nullptr; t = t->next) {
      if (NameIs(t, "t")) sides.push_back(t);
    }
    auto side = [&](int i) -> const xmlNode* {
      return i >= 0 && static_cast<std::size_t>(i) < sides.size() ? sides[i] : nullptr;
    };
    std::string question, answer;
    if (!anyTranslation) {
      if (sides[0] != nullptr) question = PlainText(Attribute(sides[0], "r", x), media);
      answer = TextOf(sides[0], media, x);
    } else {
      question = TextOf(side(languages.from), media, x);
      answer = TextOf(side(languages.to), media, x);
    }
    AddCard(deck, std::move(question), std::move(answer), "entry " + std::to_string(number));
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImportError> ReadKvtml(std::string_view bytes, const Languages& languages,
                                     Deck& deck) {
  std::string converted;
  const bool utf16 = bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
  const std::string encoding = DeclaredEncoding(bytes);
  int options = XML_PARSE_NONET;
  if (!utf16 && (encoding.empty() || encoding == "utf-8" || encoding == "utf8") &&
      !IsValidUtf8(bytes)) {
    // Declared (or taken for) UTF-8 but holding other bytes, as files saved by older editors do:
    // read as the drill reads question files rather than refused.
    converted = DrillBytesToUtf8(bytes, &deck.counts.windows1252);
    bytes = converted;
    options |= XML_PARSE_IGNORE_ENC;
  }
  std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(xmlNewParserCtxt(),
                                                                       &xmlFreeParserCtxt);
  if (!context) return ImportError{"", _("out of memory")};
  // The first error names the place where the file goes wrong; later ones follow from it.
  FirstError first;
  xmlSetStructuredErrorFunc(&first, &FirstError::Record);
  Doc doc(xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr,
                            (options & XML_PARSE_IGNORE_ENC) ? "UTF-8" : nullptr, options),
          &xmlFreeDoc);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (!doc || first.seen) {
    if (!first.seen) return ImportError{"", _("XML is not well-formed")};
    return ImportError{std::to_string(first.line) + ":" + std::to_string(first.column),
                       Formatted(_("XML is not well-formed: %s"), first.message.c_str())};
  }
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr || !NameIs(root, "kvtml"))
    return ImportError{"", _("XML, but not KVTML (no <kvtml> root element)")};
  Expansion x(bytes.size());
  const std::string version = Attribute(root, "version", x);
  if (version.starts_with('2')) {
    int identifiers = 0;
    if (const xmlNode* ids = Child(root, "identifiers")) {
      for (const xmlNode* i = ids->children; i != nullptr; i = i->next) {
        if (NameIs(i, "identifier")) ++identifiers;
      }
    }
    if (identifiers < 2 && languages.given) return OneLanguage();
    if (identifiers >= 2 && (languages.from >= identifiers || languages.to >= identifiers)) {
      return LanguagesOutOfRange(identifiers);
    }
    ReadVersion2(root, languages, identifiers, deck, x);
  } else {
    if (auto error = ReadVersion1(root, languages, deck, x)) return error;
  }
  if (x.exceeded)
    return ImportError{"", Formatted(_("its entities expand to more than %d times the file's size; "
                                       "refused"),
                                     static_cast<int>(Expansion::kExpansionFactor))};
  return std::nullopt;
}

}  // namespace recallix::import
