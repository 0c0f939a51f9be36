/*
 * Turns a node's subtree into text with style marks by one of two routes. When a formatting tag
 * occurs anywhere below the node, its children are rendered to HTML and read as one run. If there
 * is no such tag, or that reading gives no text, the tree is walked instead: styles are handed
 * down from parent to child and each leaf appends its text to one shared output. Both routes
 * report structure and adaptations through the read state.
 */
#include "core/interchange/MarkdownInlineReader.h"

#include "core/interchange/ClipboardDocument.h"
#include "core/interchange/HtmlReader.h"
#include "core/interchange/LinkAddress.h"

#include <array>

namespace velmora {

namespace {

// Inline HTML that opens or closes a formatting tag ("<b>", "</SPAN>",
// "<a href=x>"; not "<br>", "<img ...>" or "<sub>").
bool isFormattingTag(const QString& html) {
  static constexpr std::array<QStringView, 11> kTags = {u"strong", u"b", u"em", u"i",   u"code", u"span",
                                                        u"a",      u"u", u"s",  u"del", u"mark"};
  if (!html.startsWith(u'<')) return false;
  QStringView rest = QStringView(html).sliced(1);
  if (rest.startsWith(u'/')) rest = rest.sliced(1);
  // A name counts only when a space, ">" or the end follows it: "<br>" fails on "b" because "r"
  // comes next, and "<sub>" fails on "s" because of the "u".
  for (QStringView tag : kTags) {
    if (rest.size() < tag.size() || rest.first(tag.size()).compare(tag, Qt::CaseInsensitive) != 0) continue;
    if (rest.size() == tag.size() || rest[tag.size()] == u' ' || rest[tag.size()] == u'>') return true;
  }
  return false;
}

// Searches the whole subtree, since a tag may sit inside emphasis or a link. The recursion stays
// shallow because readMarkdown turns away trees nested beyond its depth limit before it reads
// blocks.
bool hasFormattingHTML(MarkdownNode node) {
  if (node.kind() == MarkdownNodeKind::htmlInline) return isFormattingTag(node.literal());
  for (MarkdownNode child = node.firstChild(); child; child = child.next())
    if (hasFormattingHTML(child)) return true;
  return false;
}

bool isLineBreakTag(const QString& html) {
  const QString lower = html.toLower();
  return lower == u"<br>" || lower == u"<br/>" || lower == u"<br />";
}

// The styles inherited from enclosing nodes. A nesting node changes a copy, so the text after it
// gets the outer styles back. Code is not among them because it belongs to a single leaf, and
// append takes it as an argument.
struct Attributes {
  bool bold = false;
  bool italic = false;
  std::optional<QString> link;
  bool strike = false;
};

class InlineWalk {
public:
  explicit InlineWalk(MarkdownReadState& state) : state_(state) {}

  void walk(MarkdownNode node, ClipboardInline& out, const Attributes& in) {
    switch (node.kind()) {
    case MarkdownNodeKind::text: append(out, node.literal(), in); return;
    case MarkdownNodeKind::code:
      state_.structured = true;
      append(out, node.literal(), in, true);
      return;
    // A soft break leaves structured alone, so plain text that merely runs over several lines
    // still counts as unstructured.
    case MarkdownNodeKind::softBreak: append(out, QString(kLineSeparator), in); return;
    case MarkdownNodeKind::lineBreak:
      state_.structured = true;
      append(out, QString(kLineSeparator), in);
      return;
    case MarkdownNodeKind::htmlInline: {
      state_.structured = true;
      const QString html = node.literal();
      if (isLineBreakTag(html)) {
        append(out, QString(kLineSeparator), in);
      } else {
        append(out, html, in);
        state_.record(Adaptations::inlineHTMLAsText);
      }
      return;
    }
    case MarkdownNodeKind::image:
      state_.structured = true;
      image(node, out, in);
      return;
    case MarkdownNodeKind::strikethrough: {
      state_.structured = true;
      Attributes struck = in;
      struck.strike = true;
      children(node, out, struck);
      return;
    }
    case MarkdownNodeKind::link:
      state_.structured = true;
      link(node, out, in);
      return;
    case MarkdownNodeKind::strong: {
      state_.structured = true;
      Attributes bold = in;
      bold.bold = true;
      children(node, out, bold);
      return;
    }
    case MarkdownNodeKind::emphasis: {
      state_.structured = true;
      Attributes italic = in;
      italic.italic = true;
      children(node, out, italic);
      return;
    }
    default: children(node, out, in); return;
    }
  }

  // Walks the image's children and not the image itself, which would lead back here through
  // image(). The marks are dropped, but the walk still writes to the shared state, so a link in
  // the description can set structured or record an adaptation.
  QString altText(MarkdownNode image) {
    ClipboardInline alt;
    children(image, alt, {});
    return alt.text;
  }

private:
  MarkdownReadState& state_;

  void children(MarkdownNode node, ClipboardInline& out, const Attributes& in) {
    for (MarkdownNode child = node.firstChild(); child; child = child.next()) walk(child, out, in);
  }

  static void append(ClipboardInline& out, const QString& piece, const Attributes& in, bool code = false) {
    InlineStyle style;
    style.bold = in.bold;
    style.italic = in.italic;
    style.code = code;
    style.link = in.link;
    style.strike = in.strike;
    out.append(piece, style);
  }

  std::optional<QString> accepted(const QString& address) const {
    if (std::optional<LinkURL> url = LinkAddress::url(address)) return url->absoluteString();
    return std::nullopt;
  }

  void link(MarkdownNode node, ClipboardInline& out, const Attributes& in) {
    const QString address = resolvedAddress(state_.resolveLink, node.url());
    Attributes linked = in;
    // A refused address leaves the text without a link, even inside an outer one. The text "a"
    // with the refused address "x" reads "a (x)"; an empty address adds nothing.
    linked.link = accepted(address);
    children(node, out, linked);
    if (!linked.link && !address.isEmpty()) {
      append(out, QStringLiteral(" (") + address + u')', in);
      state_.record(Adaptations::unsupportedLinks);
    }
  }

  void image(MarkdownNode node, ClipboardInline& out, const Attributes& in) {
    state_.record(Adaptations::imagesAsLinks);
    const QString alt = altText(node);
    const QString address = resolvedAddress(state_.resolveLink, node.url());
    // Without a description the address becomes the visible text, so such an image still leaves
    // something to click or read.
    const QString label = alt.isEmpty() ? address : alt;
    InlineStyle style;
    style.bold = in.bold;
    style.italic = in.italic;
    style.link = accepted(address);
    out.append(label, style);
    if (!style.link && !address.isEmpty()) append(out, QStringLiteral(" (") + address + u')', in);
  }
};

} // namespace

ClipboardInline readMarkdownInline(MarkdownNode node, MarkdownReadState& state) {
  if (hasFormattingHTML(node)) {
    state.structured = true;
    QString html;
    // Rendering the children one by one leaves out the node's own enclosing tag, which is not
    // inline content.
    for (MarkdownNode child = node.firstChild(); child; child = child.next()) html += child.html();
    if (std::optional<HtmlInlineText> read = readHTMLInline(html, state.resolveLink);
        read && !read->content.text.isEmpty()) {
      state.adaptations.insert(read->adaptations.begin(), read->adaptations.end());
      return std::move(read->content);
    }
  }
  ClipboardInline out;
  InlineWalk(state).walk(node, out, {});
  return out;
}

QString markdownAltText(MarkdownNode image, MarkdownReadState& state) {
  return InlineWalk(state).altText(image);
}

} // namespace velmora
