// HTML as the text a reader sees, by libxml2's HTML parser: tags removed, the boundaries of
// <br>, <div>, <p>, <li> and the other block elements turned into line breaks, entities
// decoded, blanks collapsed. Images are dropped and counted, as are Anki's [sound:...] tags.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace recallix::import {

/// `html` (UTF-8) as plain text, lines joined with "\n"; adds the images and sound tags it
/// drops to *media.
std::string HtmlToText(std::string_view html, std::size_t* media);

/// Plain text with Anki's [sound:...] tags taken out (counted in *media) and blanks tidied.
std::string PlainText(std::string_view text, std::size_t* media);

}  // namespace recallix::import
