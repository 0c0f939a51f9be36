#pragma once
// What the parts of the HTML reader share while reading one fragment: the
// caller's link resolver, the adaptations recorded so far, and the two tag
// classes every part consults.
//
// - Block tags: div, section, article, main, header, footer, figure,
//   figcaption, p, h1..h6, blockquote, pre, ul, ol, li, table, hr, aside,
//   details, summary, img, video, audio.
// - Ignored tags (dropped with everything inside): script, style, head, meta,
//   link, noscript, template.
// Internal to the HTML reader.

#include "core/interchange/HtmlDom.h"
#include "core/interchange/LinkResolver.h"

#include <QString>

#include <set>
#include <string_view>

namespace velmora {

struct HtmlReadContext {
  LinkResolver resolveLink;
  std::set<QString> adaptations;

  void record(QStringView adaptation) { adaptations.insert(adaptation.toString()); }
};

bool isHtmlBlockTag(std::string_view tag);
bool isHtmlIgnoredTag(std::string_view tag);

// An element that is itself a block tag or has an element child that is.
bool isHtmlBlockElement(HtmlNode element, std::string_view tag);

} // namespace velmora
