/*
 * Tells the parts of the HTML reader whether a tag starts a block or is dropped, by searching two
 * fixed lists. The comparison is exact, so a tag name has to arrive in the lower case used here to
 * be found.
 */
#include "core/interchange/HtmlReaderContext.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace {

constexpr std::array<std::string_view, 28> kBlockTags = {
    "div",   "section", "article", "main",    "header",  "footer",     "figure", "figcaption", "p",  "h1",
    "h2",    "h3",      "h4",      "h5",      "h6",      "blockquote", "pre",    "ul",         "ol", "li",
    "table", "hr",      "aside",   "details", "summary", "img",        "video",  "audio"};

constexpr std::array<std::string_view, 7> kIgnoredTags = {"script", "style",    "head",    "meta",
                                                          "link",   "noscript", "template"};

} // namespace

bool isHtmlBlockTag(std::string_view tag) {
  return std::find(kBlockTags.begin(), kBlockTags.end(), tag) != kBlockTags.end();
}

bool isHtmlIgnoredTag(std::string_view tag) {
  return std::find(kIgnoredTags.begin(), kIgnoredTags.end(), tag) != kIgnoredTags.end();
}

// Looks one level down and no further: a span holding a p counts as a block, but a span holding a
// span that holds a p does not.
bool isHtmlBlockElement(HtmlNode element, std::string_view tag) {
  if (isHtmlBlockTag(tag)) return true;
  const std::size_t count = element.childCount();
  for (std::size_t i = 0; i < count; ++i) {
    const HtmlNode child = element.child(i);
    if (child.isElement() && isHtmlBlockTag(child.tagName())) return true;
  }
  return false;
}

} // namespace velmora
