/*
 * Flattens inline HTML into one text with marks by walking the nodes in document order. Style
 * travels down by copy, so what an element switches on ends with it, while text is appended to a
 * single shared ClipboardInline. Both the space collapsing and the line-break checks look at the
 * end of that shared text, so nodes must be visited in order. Links and images go through
 * htmlLinkTarget, and what cannot be kept as it was is recorded in the caller's HtmlReadContext.
 */
#include "core/interchange/HtmlInlineReader.h"

#include "core/interchange/ClipboardDocument.h"
#include "core/interchange/LinkAddress.h"
#include "core/model/WritingColor.h"

namespace velmora {

namespace {

// The "style" attribute lower-cased, without its spaces.
QString normalisedStyle(HtmlNode element) {
  QString style = element.attribute("style").toLower();
  style.remove(u' ');
  return style;
}

// Whether "font-weight:" is followed by one of the given values somewhere.
bool weightIs(const QString& style, bool heavy) {
  static constexpr QStringView key = u"font-weight:";
  // Occurrences are tried in turn until one fits. A number is read from three characters after the
  // key: "700" counts as heavy, "400" as light and "450" as neither; "bolder" passes as "bold".
  for (qsizetype at = style.indexOf(key); at >= 0; at = style.indexOf(key, at + 1)) {
    const QStringView rest = QStringView(style).sliced(at + key.size());
    if (rest.startsWith(heavy ? u"bold" : u"normal")) return true;
    if (rest.size() >= 3 && rest[1] == u'0' && rest[2] == u'0') {
      const char16_t digit = rest[0].unicode();
      if (heavy ? (digit >= u'6' && digit <= u'9') : (digit >= u'1' && digit <= u'5')) return true;
    }
  }
  return false;
}

std::optional<WritingColor> colorAttribute(HtmlNode element, const char* name) {
  if (!element.hasAttribute(name)) return std::nullopt;
  return fromRawString<WritingColor>(element.attribute(name).toStdString());
}

// A no-break space is not in the list, so it survives as written.
bool isCollapsible(QChar c) {
  return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

QString collapsedWhitespace(const QString& piece) {
  QString out;
  out.reserve(piece.size());
  bool inRun = false;
  for (QChar c : piece) {
    if (isCollapsible(c)) {
      if (!inRun) out += u' ';
      inRun = true;
    } else {
      out += c;
      inRun = false;
    }
  }
  return out;
}

struct WalkStyle {
  InlineStyle inline_;
  bool pre = false;
};

class InlineWalk {
public:
  InlineWalk(HtmlReadContext& context, ClipboardInline& out) : context_(context), out_(out) {}

  void walk(HtmlNode node, const WalkStyle& style) {
    if (node.isText()) {
      text(node.text(), style);
      return;
    }
    if (!node.isElement()) return;
    const std::string tag = node.tagName();
    if (isHtmlIgnoredTag(tag) || tag == "input") return;
    if (tag == "br") {
      out_.append(QString(kLineSeparator));
      return;
    }
    if (tag == "img") {
      image(node);
      return;
    }
    element(node, tag, style);
  }

private:
  HtmlReadContext& context_;
  ClipboardInline& out_;

  void text(QString piece, const WalkStyle& style) {
    if (style.pre) {
      piece.replace(u'\n', kLineSeparator);
    } else {
      piece = collapsedWhitespace(piece);
      // The earlier space may come from another node: "a " followed by " b" gives "a b". The piece
      // is already collapsed, so at most one space leads it.
      if (out_.text.endsWith(u' ') && piece.startsWith(u' ')) piece.remove(0, 1);
    }
    out_.append(piece, style.inline_);
  }

  void image(HtmlNode node) {
    context_.record(Adaptations::imagesAsLabelsOrLinks);
    const QString alt = node.attribute("alt");
    InlineStyle linkOnly;
    linkOnly.link = htmlLinkTarget(node.attribute("src"), context_);
    const QString label = !alt.isEmpty() ? alt : linkOnly.link ? *linkOnly.link : QStringLiteral("[Image]");
    out_.append(label, linkOnly);
  }

  void lineBreakUnlessAtOne() {
    if (!out_.text.endsWith(kLineSeparator)) out_.append(QString(kLineSeparator));
  }

  void element(HtmlNode node, const std::string& tag, const WalkStyle& inherited) {
    WalkStyle style = inherited;
    const HtmlEmphasis emphasis = htmlEmphasis(node, tag, inherited.inline_.bold, inherited.inline_.italic);
    style.inline_.bold = emphasis.bold;
    style.inline_.italic = emphasis.italic;

    const bool anchor = tag == "a";
    QString written;
    if (anchor) {
      written = node.attribute("href");
      // Assigned even when the address is refused, so such an anchor also drops a link inherited
      // from outside.
      style.inline_.link = htmlLinkTarget(written, context_);
    }
    const bool block = isHtmlBlockTag(tag);
    // At the very start no separator is needed. For two sibling blocks "a" and "b", the break
    // closing the first also serves the second: a, U+2028, b, U+2028.
    if (block && !out_.text.isEmpty()) lineBreakUnlessAtOne();

    const QString css = normalisedStyle(node);
    style.inline_.strike =
        inherited.inline_.strike || tag == "s" || tag == "del" || tag == "strike" || css.contains(u"line-through");
    if (auto color = colorAttribute(node, "data-velmora-color")) style.inline_.color = color;
    // A named highlight goes before the yellow of a bare mark tag; with neither, the inherited one
    // stays.
    if (auto highlight = colorAttribute(node, "data-velmora-highlight"))
      style.inline_.highlight = highlight;
    else if (tag == "mark")
      style.inline_.highlight = WritingColor::yellow;
    style.inline_.underline = inherited.inline_.underline || tag == "u" || css.contains(u"text-decoration:underline");
    style.inline_.code = inherited.inline_.code || tag == "code";
    style.pre = inherited.pre || css.contains(u"white-space:pre");

    const std::size_t count = node.childCount();
    for (std::size_t i = 0; i < count; ++i) walk(node.child(i), style);

    // Done after the children, so the address follows the link text: "site" becomes "site (href)".
    // It is the address as written, before resolving, and carries no style.
    if (anchor && !style.inline_.link && !written.isEmpty()) {
      out_.append(QStringLiteral(" (") + written + u')');
      context_.record(Adaptations::unsupportedLinks);
    }
    if (block) lineBreakUnlessAtOne();
  }
};

} // namespace

HtmlEmphasis htmlEmphasis(HtmlNode element, std::string_view tag, bool bold, bool italic) {
  const QString style = normalisedStyle(element);
  const bool heavy = weightIs(style, true);
  const bool light = weightIs(style, false);
  HtmlEmphasis emphasis;
  // Light has the last word: a b tag with font-weight:400 gives false. A strong tag further in
  // turns bold on again, since only the result is inherited.
  emphasis.bold = (bold || tag == "strong" || tag == "b" || heavy) && !light;
  emphasis.italic = (italic || tag == "em" || tag == "i" || style.contains(u"font-style:italic")) &&
                    !style.contains(u"font-style:normal");
  return emphasis;
}

std::optional<QString> htmlLinkTarget(const QString& written, const HtmlReadContext& context) {
  const QString address = resolvedAddress(context.resolveLink, written);
  if (std::optional<LinkURL> url = LinkAddress::url(address)) return url->absoluteString();
  return std::nullopt;
}

ClipboardInline readHtmlInline(std::span<const HtmlNode> nodes, bool bold, bool italic, HtmlReadContext& context) {
  ClipboardInline out;
  InlineWalk walk(context, out);
  WalkStyle style;
  style.inline_.bold = bold;
  style.inline_.italic = italic;
  // One walk serves all the nodes, so spaces collapse across their borders; each node starts again
  // from the caller's bold and italic.
  for (HtmlNode node : nodes) walk.walk(node, style);
  return out;
}

} // namespace velmora
