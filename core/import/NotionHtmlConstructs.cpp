/*
 * Turns callouts, equations, contents lists and bookmarks in a parsed page into elements the HTML
 * reader understands, working directly on the tree. Each rewrite selects its elements, skips those
 * no longer attached, builds a replacement beside the old element and then removes the old one.
 * Callouts need two passes, since the icon does not travel through the HTML: rewriteCallouts
 * writes a numbered marker into the text and returns the icons in the same numbering, and
 * restoreCalloutIcons must later get that same table with the blocks read from this tree.
 */
#include "core/import/NotionHtmlConstructs.h"

#include "core/import/NotionIdentity.h"
#include "core/interchange/LinkURL.h"
#include "core/interchange/MediaInterchange.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>

namespace velmora::NotionImporter {

namespace {

struct ConstructSelectors {
  HtmlSelector callouts = HtmlSelector::of("figure.callout");
  HtmlSelector equations = HtmlSelector::of("figure.equation");
  HtmlSelector inlineEquations = HtmlSelector::of(".notion-text-equation-token");
  HtmlSelector contents = HtmlSelector::of(".table_of_contents");
  HtmlSelector bookmarks = HtmlSelector::of("figure.bookmark, a.bookmark");
};

// The selectors are parsed on the first call and shared by all later ones.
const ConstructSelectors& constructSelectors() {
  static const ConstructSelectors all;
  return all;
}

// Longer than any emoji sequence: a text this long is writing, not an icon.
constexpr qsizetype kLongestIcon = 32;

const QString kMarkerStart = QStringLiteral("VELMORACALLOUT");

// Callout 3 gives "VELMORACALLOUT3END". The closing word keeps the number apart from the text that
// follows, so a callout 1 whose text begins with "2024" is not read as number 12024.
QString calloutMarker(std::size_t number) {
  return kMarkerStart + QString::number(number) + QStringLiteral("END");
}

std::string treeText(const QString& text) {
  return text.toStdString();
}

QString fromTree(std::string_view text) {
  return HtmlEditTree::decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

bool carriesNothing(const HtmlEditNode* node) {
  if (node->type == HtmlEditNode::Type::comment) return true;
  // Only ASCII white space counts here, so a text node holding a no-break space is significant.
  return node->type == HtmlEditNode::Type::text && std::all_of(node->data.begin(), node->data.end(), [](char c) {
           return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
         });
}

HtmlEditNode* firstSignificantChild(const HtmlEditNode* parent) {
  for (HtmlEditNode* child = parent->firstChild; child != nullptr; child = child->next)
    if (!carriesNothing(child)) return child;
  return nullptr;
}

// Elements the HTML reader starts a block of its own with, besides "p" and
// "div", which the marker goes into.
bool startsBlock(const HtmlEditNode& element) {
  static constexpr std::array<std::string_view, 26> tags = {
      "ul",    "ol",    "li",         "table",   "hr",      "figure", "figcaption", "img", "video",
      "audio", "aside", "details",    "summary", "pre",     "h1",     "h2",         "h3",  "h4",
      "h5",    "h6",    "blockquote", "section", "article", "header", "footer",     "main"};
  return std::find(tags.begin(), tags.end(), element.tag) != tags.end();
}

// The marker before the callout's first text, so that the block the reader
// makes of that text starts with it.
void insertMarker(HtmlEditTree& tree, HtmlEditNode* aside, const QString& marker) {
  HtmlEditNode* text = tree.createText(treeText(marker));
  HtmlEditNode* parent = aside;
  HtmlEditNode* first = firstSignificantChild(aside);
  // Goes down through leading divisions and paragraphs: in aside > div > p > "Note" the marker
  // lands inside the p, right before "Note". An inline element such as strong ends the descent,
  // and the marker is put before it, outside its formatting.
  while (first != nullptr && (first->is("div") || first->is("p"))) {
    parent = first;
    first = firstSignificantChild(first);
  }
  // A list or heading found at the bottom would start its own block and leave the marker behind in
  // another one, so the marker goes to the very front of the aside instead.
  if (first != nullptr && first->isElement() && startsBlock(*first)) {
    parent = aside;
    first = aside->firstChild;
  }
  // With nothing significant found, the marker is appended to the innermost division or paragraph
  // reached, or to the aside itself.
  if (first != nullptr)
    HtmlEditTree::insertBefore(first, text);
  else
    HtmlEditTree::append(parent, text);
}

std::vector<HtmlEditNode*> elementChildren(const HtmlEditNode* parent) {
  std::vector<HtmlEditNode*> children;
  for (HtmlEditNode* child = parent->firstChild; child != nullptr; child = child->next)
    if (child->isElement()) children.push_back(child);
  return children;
}

// The old element must still have its parent when the new one is inserted, because it marks the
// place; hence the removal comes second.
void replace(HtmlEditNode* old, HtmlEditNode* replacement) {
  HtmlEditTree::insertBefore(old, replacement);
  HtmlEditTree::remove(old);
}

// No annotation gives nullopt, and the callers then leave the element alone. An annotation that is
// there but blank gives an empty string, which still replaces the element.
std::optional<QString> texSource(const HtmlEditNode* element) {
  const HtmlEditNode* annotation = HtmlEditTree::firstElement(element, [](const HtmlEditNode& node) {
    return node.is("annotation") && node.attribute("encoding") == "application/x-tex";
  });
  if (annotation == nullptr) return std::nullopt;
  return HtmlEditTree::rawText(annotation).trimmed();
}

HtmlEditNode* holding(HtmlEditTree& tree, std::string tag, std::vector<std::pair<std::string, std::string>> attributes,
                      const QString& text) {
  HtmlEditNode* element = tree.createElement(std::move(tag), std::move(attributes));
  HtmlEditTree::append(element, tree.createText(treeText(text)));
  return element;
}

// Whether `parent` is a figure around the bookmark's link and its caption
// alone.
bool holdsOnlyBookmark(const HtmlEditNode* parent, const HtmlEditNode* link) {
  // Any other element or text in the figure makes this false, and then the link alone is replaced
  // so that the rest of the figure survives.
  if (!parent->is("figure")) return false;
  for (const HtmlEditNode* child = parent->firstChild; child != nullptr; child = child->next)
    if (child != link && !carriesNothing(child) && !child->is("figcaption")) return false;
  return true;
}

// A web bookmark's media, as the editor makes one for a typed address. A
// Notion page's address is none: as a link it opens the imported page.
std::optional<WritingMedia> webBookmark(const QString& address) {
  // Asked first, since a Notion page's address could otherwise pass as an ordinary web address
  // below.
  if (NotionIdentity::pageID(QUrl(address))) return std::nullopt;
  std::optional<WritingMedia> media = mediaFromInterchange(address, QStringLiteral("text/html"));
  if (!media || !media->remoteURL) return std::nullopt;
  // An address that does not parse or has no host keeps the name that mediaFromInterchange gave
  // the media.
  if (const std::optional<LinkURL> url = LinkURL::parse(address)) {
    if (const std::optional<QString> host = url->host(); host && !host->isEmpty()) media->name = *host;
  }
  return media;
}

// Takes [at, at + length) out of the text; marks keep to the characters
// left, and one left empty goes.
void cut(QString& text, std::vector<TextMark>& marks, qsizetype at, qsizetype length) {
  // Example: in "VELMORACALLOUT0ENDHello" the marker takes 18 units, so at is 0 and length 18. A
  // mark over "Hello" (start 18, length 5) becomes start 0, length 5; a mark over the marker alone
  // shrinks to nothing and is dropped; one over all 23 units keeps length 5.
  text.remove(at, length);
  const std::int64_t from = at;
  const std::int64_t to = at + length;
  // A position inside the cut falls back to where the cut begins, and one behind it moves forward
  // by the length removed.
  auto moved = [&](std::int64_t position) {
    return position <= from ? position : std::max<std::int64_t>(from, position - length);
  };
  std::vector<TextMark> kept;
  kept.reserve(marks.size());
  for (TextMark mark : marks) {
    const std::int64_t start = moved(mark.start);
    const std::int64_t end =
        mark.start + mark.length >= to ? mark.start + mark.length - length : moved(mark.start + mark.length);
    if (end - start < 1) continue;
    mark.start = start;
    mark.length = end - start;
    kept.push_back(std::move(mark));
  }
  marks = std::move(kept);
}

} // namespace

NotionCalloutIcons rewriteCallouts(HtmlEditTree& tree) {
  NotionCalloutIcons icons;
  for (HtmlEditNode* figure : tree.select(constructSelectors().callouts)) {
    // A callout nested in the content moves into the new aside and stays attached, so it is still
    // converted and gets its own number. One that went away with an icon part is skipped.
    if (!tree.isAttached(figure)) continue;
    const std::vector<HtmlEditNode*> parts = elementChildren(figure);
    HtmlEditNode* iconPart = nullptr;
    std::optional<QString> icon;
    // A single element child is taken as content, so a callout without an icon division loses no
    // text.
    if (parts.size() >= 2) {
      const QString text = HtmlEditTree::text(parts.front());
      // An empty first part is still dropped as the icon part, but the table then records no icon
      // for this callout.
      if (text.size() <= kLongestIcon) {
        iconPart = parts.front();
        if (!text.isEmpty()) icon = text;
      }
    }
    // The callout's class stays: the page's structure note looks for it.
    HtmlEditNode* aside = tree.createElement("aside", {{"class", "callout"}});
    for (HtmlEditNode* child = figure->firstChild; child != nullptr;) {
      // Read before the append, which moves the child into the aside and so changes its next link.
      HtmlEditNode* next = child->next;
      // The icon goes with the figure.
      if (child != iconPart) HtmlEditTree::append(aside, child);
      child = next;
    }
    // The table's size before the push is the index the icon is about to get, so marker number and
    // index agree. Pushing first would shift every number by one.
    insertMarker(tree, aside, calloutMarker(icons.size()));
    icons.push_back(std::move(icon));
    replace(figure, aside);
  }
  return icons;
}

void rewriteEquations(HtmlEditTree& tree) {
  for (HtmlEditNode* figure : tree.select(constructSelectors().equations)) {
    if (!tree.isAttached(figure)) continue;
    // Without a TeX annotation the figure is left as it is, and its content goes to the reader
    // unchanged.
    if (const std::optional<QString> tex = texSource(figure))
      replace(figure, holding(tree, "div", {{"data-velmora-equation", "true"}}, *tex));
  }
  // Selected only after the block equations are done, so tokens inside a replaced figure no longer
  // turn up.
  for (HtmlEditNode* token : tree.select(constructSelectors().inlineEquations)) {
    if (!tree.isAttached(token)) continue;
    if (const std::optional<QString> tex = texSource(token)) replace(token, holding(tree, "code", {}, *tex));
  }
}

void rewriteTablesOfContents(HtmlEditTree& tree) {
  for (HtmlEditNode* contents : tree.select(constructSelectors().contents))
    if (tree.isAttached(contents)) replace(contents, tree.createElement("div", {{"data-velmora-contents", "true"}}));
}

void rewriteBookmarks(HtmlEditTree& tree) {
  for (HtmlEditNode* element : tree.select(constructSelectors().bookmarks)) {
    // Both a figure and the link inside it can match; once the figure has been replaced, its link
    // is detached and must not give a second bookmark.
    if (!tree.isAttached(element)) continue;
    HtmlEditNode* figure = element->is("figure") ? element : nullptr;
    if (figure == nullptr && element->parent != nullptr && holdsOnlyBookmark(element->parent, element))
      figure = element->parent;
    const HtmlEditNode* anchor =
        element->is("a") ? element
                         : HtmlEditTree::firstElement(element, [](const HtmlEditNode& node) { return node.is("a"); });
    if (anchor == nullptr || !anchor->hasAttribute("href")) continue;
    const QString address = fromTree(anchor->attribute("href"));
    const HtmlEditNode* titlePart =
        HtmlEditTree::firstElement(anchor, [](const HtmlEditNode& node) { return node.hasClass("bookmark-title"); });
    const QString title = titlePart != nullptr ? HtmlEditTree::text(titlePart) : QString();
    // The whole figure goes when there is one to take, otherwise just the link. The new elements
    // are inserted before it, so it has to stay in the tree until the last of them is placed.
    HtmlEditNode* replaced = figure != nullptr ? figure : element;

    if (const std::optional<WritingMedia> media = webBookmark(address)) {
      HtmlEditNode* bookmark = tree.createElement(
          "figure",
          {{"data-velmora-media", "bookmark"}, {"data-name", treeText(media->name)}, {"data-mime", "text/html"}});
      HtmlEditTree::append(bookmark, holding(tree, "a", {{"href", treeText(address)}}, media->name));
      HtmlEditTree::append(bookmark, holding(tree, "figcaption", {}, title));
      HtmlEditTree::insertBefore(replaced, bookmark);
    } else {
      HtmlEditNode* paragraph = tree.createElement("p");
      HtmlEditTree::append(paragraph,
                           holding(tree, "a", {{"href", treeText(address)}}, title.isEmpty() ? address : title));
      HtmlEditTree::insertBefore(replaced, paragraph);
    }
    HtmlEditNode* caption =
        figure != nullptr
            ? HtmlEditTree::firstElement(figure, [](const HtmlEditNode& node) { return node.is("figcaption"); })
            : nullptr;
    if (caption != nullptr && !HtmlEditTree::text(caption).isEmpty()) {
      // The caption's children are moved rather than turned into text, so links and formatting
      // inside the caption are kept.
      HtmlEditNode* paragraph = tree.createElement("p");
      while (caption->firstChild != nullptr) HtmlEditTree::append(paragraph, caption->firstChild);
      HtmlEditTree::insertBefore(replaced, paragraph);
    }
    HtmlEditTree::remove(replaced);
  }
}

void restoreCalloutIcons(const NotionCalloutIcons& icons, std::vector<Block>& blocks) {
  // An empty table means no marker was written, so similar text in the page is the writer's own
  // and stays.
  if (icons.empty()) return;
  // At most nine digits are matched, so the number fits std::size_t even where that has 32 bits.
  static const QRegularExpression marker(kMarkerStart + QStringLiteral("([0-9]{1,9})END"));
  for (Block& block : blocks) {
    if (!block.text.contains(kMarkerStart)) continue;
    std::vector<QRegularExpressionMatch> found;
    for (auto matches = marker.globalMatch(block.text); matches.hasNext();) found.push_back(matches.next());
    // Last match first: a cut shifts only what lies behind it, so the positions of earlier matches
    // stay valid.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
      const std::size_t number = it->captured(1).toULongLong();
      // A number outside the table belongs to no callout, and its text is left in place.
      if (number >= icons.size()) continue;
      qsizetype length = it->capturedLength();
      // Only a marker at the very start swallows the white space after it and can set an icon;
      // elsewhere that space separates words and is kept.
      if (it->capturedStart() == 0) {
        while (length < block.text.size() && block.text[length].isSpace()) ++length;
        if (block.kind == BlockKind::callout) block.setCalloutIcon(icons[number]);
      }
      cut(block.text, block.marks, it->capturedStart(), length);
    }
  }
}

} // namespace velmora::NotionImporter
