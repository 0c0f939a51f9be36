#include "core/interchange/HtmlReader.h"

#include "core/foundation/Identifiers.h"
#include "core/interchange/HtmlBlockReader.h"
#include "core/interchange/HtmlDom.h"
#include "core/interchange/HtmlForeignContent.h"
#include "core/interchange/HtmlInlineReader.h"
#include "core/interchange/HtmlNestingScan.h"
#include "core/interchange/HtmlPlainText.h"
#include "core/interchange/HtmlReaderContext.h"
#include "core/interchange/ReaderBounds.h"

#include <utility>
#include <variant>

namespace velmora {

namespace {

// Nodes deeper than this below the body turn the fragment into text.
constexpr int kTreeDepthLimit = 100;
// Input the linear scan finds nesting deeper than this never reaches the
// parser, whose cost grows with the square of the depth; nor does input that
// would make more elements than its size allows (formatting reopened at every
// later piece of text).
constexpr int kScanDepthLimit = 1500;

QStringView fragmentOf(QStringView html) {
  static constexpr QStringView start = u"<!--StartFragment-->";
  static constexpr QStringView end = u"<!--EndFragment-->";
  const qsizetype begin = html.indexOf(start);
  if (begin < 0) return html;
  const qsizetype from = begin + start.size();
  const qsizetype stop = html.indexOf(end, from);
  if (stop < 0) return html;
  return html.sliced(from, stop - from);
}

bool treeDeeperThan(HtmlNode body, int limit) {
  std::vector<std::pair<HtmlNode, int>> stack{{body, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (depth > limit) return true;
    const std::size_t count = node.childCount();
    for (std::size_t i = 0; i < count; ++i) stack.emplace_back(node.child(i), depth + 1);
  }
  return false;
}

// The fragment's bytes, to be read for their words only.
struct TooDeep {
  QByteArray utf8;
};
struct Unreadable {};
using Prepared = std::variant<HtmlDocument, TooDeep, Unreadable>;

Prepared prepare(QStringView source) {
  // The scan must see the bytes exactly as the parser will.
  const QByteArray utf8 = withoutForeignContent(source.toUtf8());
  if (htmlParseExceeds(utf8, kScanDepthLimit)) return TooDeep{utf8};
  std::optional<HtmlDocument> document = HtmlDocument::parseBodyFragment(utf8);
  if (!document || document->body().isNull()) return Unreadable{};
  if (treeDeeperThan(document->body(), kTreeDepthLimit)) return TooDeep{utf8};
  return std::move(*document);
}

} // namespace

std::optional<ClipboardDocument> readHTML(QStringView html, const LinkResolver& resolveLink) {
  const QStringView source = fragmentOf(html);
  Prepared prepared = prepare(source);
  if (std::holds_alternative<Unreadable>(prepared)) return std::nullopt;

  ClipboardDocument document;
  document.isStructured = true;
  if (const TooDeep* deep = std::get_if<TooDeep>(&prepared)) {
    for (const QString& line : plainTextLinesOfHTML(deep->utf8))
      document.blocks.push_back(Block::make(newIdentifier(), BlockKind::paragraph, line));
    boundReadBlocks(document.blocks);
    document.adaptations.insert(Adaptations::deeplyNestedHTML.toString());
    return document;
  }
  HtmlReadContext context{resolveLink, {}};
  HtmlBlockReader reader(context, document.blocks);
  reader.read(std::get<HtmlDocument>(prepared).body().children(), 0, BlockKind::paragraph, false, false, false);
  boundReadBlocks(document.blocks);
  document.adaptations = std::move(context.adaptations);
  return document;
}

std::optional<HtmlInlineText> readHTMLInline(QStringView html, const LinkResolver& resolveLink) {
  const QStringView source = fragmentOf(html);
  Prepared prepared = prepare(source);
  if (std::holds_alternative<Unreadable>(prepared)) return std::nullopt;

  HtmlInlineText result;
  if (const TooDeep* deep = std::get_if<TooDeep>(&prepared)) {
    result.content.append(plainTextLinesOfHTML(deep->utf8).join(QChar(0x2028)));
    result.adaptations.insert(Adaptations::deeplyNestedHTML.toString());
  } else {
    HtmlReadContext context{resolveLink, {}};
    result.content = readHtmlInline(std::get<HtmlDocument>(prepared).body().children(), false, false, context);
    result.adaptations = std::move(context.adaptations);
  }
  result.content.trimWhitespace();
  boundReadText(result.content.text, result.content.marks);
  return result;
}

} // namespace velmora
