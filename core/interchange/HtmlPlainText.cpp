/*
 * Turns HTML into trimmed, non-empty lines of text in two stages. The first walks the bytes once,
 * copying text and jumping over markup; tags leave their mark on the output only as a line break
 * or a pending space, which the next text byte settles. The flat result holds no tags, so the
 * second stage can hand it to the HTML parser merely to decode character references, then split
 * what comes back at the line breaks.
 */
#include "core/interchange/HtmlPlainText.h"

#include "core/interchange/HtmlDom.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <string_view>

namespace velmora {

namespace {

// Tags after which the text goes on on a line of its own.
constexpr std::array<std::string_view, 47> kLineTags = {
    "address", "article", "aside",   "blockquote", "body",  "br",       "caption",    "center", "dd",     "details",
    "dialog",  "dir",     "div",     "dl",         "dt",    "fieldset", "figcaption", "figure", "footer", "form",
    "h1",      "h2",      "h3",      "h4",         "h5",    "h6",       "header",     "hgroup", "hr",     "html",
    "legend",  "li",      "listing", "main",       "menu",  "nav",      "ol",         "option", "p",      "pre",
    "section", "summary", "table",   "tbody",      "tfoot", "thead",    "tr"};
// Elements whose content is no text a reader sees.
constexpr std::array<std::string_view, 8> kHiddenContent = {"iframe", "noembed", "noframes", "noscript",
                                                            "script", "style",   "template", "title"};

bool contains(auto& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
// ASCII only, so the bytes of multi-byte UTF-8 characters pass through unchanged.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

class Flattener {
public:
  explicit Flattener(QByteArrayView in) : in_(in) { out_.reserve(in.size() / 2); }

  // The text with the tags gone: "\n" between lines, "<" escaped so that
  // the parser reads every byte as text.
  QByteArray flatten() {
    const qsizetype n = in_.size();
    qsizetype i = 0;
    while (i < n) {
      const char c = in_[i];
      if (c == '<') {
        // An unchanged index means a literal "<", which falls through to be copied as text; any
        // other result lies past `i`, so the loop advances.
        const qsizetype after = skipMarkup(i);
        if (after > i) {
          i = after;
          continue;
        }
      }
      if (isSpace(c)) {
        space_ = true;
      } else {
        // White space is written only once a text byte follows it, so runs on both sides of a tag
        // merge: "a <i> b" gives "a b". No line starts with a space.
        if (space_ && !out_.isEmpty() && !out_.endsWith('\n')) out_ += ' ';
        space_ = false;
        // "&" is copied as it is, so that "&amp;" reaches the parser still a reference.
        if (c == '<')
          out_ += "&lt;";
        else
          out_ += c;
      }
      ++i;
    }
    return std::move(out_);
  }

private:
  // Past the comment, declaration or tag at `i`; `i` itself when a "<"
  // starts none (a literal "<").
  qsizetype skipMarkup(qsizetype i) {
    const qsizetype n = in_.size();
    // Must come before the "!" test below, which would end a comment at the first ">" inside it.
    if (in_.sliced(i).startsWith("<!--")) return skipPast(i + 4, "-->");
    if (i + 1 < n && (in_[i + 1] == '!' || in_[i + 1] == '?')) return skipPast(i + 2, ">");
    const bool end = i + 1 < n && in_[i + 1] == '/';
    qsizetype at = i + (end ? 2 : 1);
    // Without a letter here it is text, as in "a < b".
    if (at >= n || !isLetter(in_[at])) return i;
    std::string name;
    while (at < n && !isSpace(in_[at]) && in_[at] != '/' && in_[at] != '>') name += lower(in_[at++]);
    // The attributes, quoted values may hold ">".
    char quote = 0;
    while (at < n) {
      const char c = in_[at];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
      ++at;
    }
    // `at` is `n` when the input ends inside the tag, hence the bound.
    const qsizetype after = std::min(at + 1, n);
    // Start and end tags both break the line, but never twice in a row: "<p>a</p><p>b</p>" gives
    // "a\nb\n".
    if (contains(kLineTags, name)) {
      if (!out_.isEmpty() && !out_.endsWith('\n')) out_ += '\n';
      space_ = false;
    } else if (name == "td" || name == "th") {
      space_ = true;
    }
    // The result is the end tag itself, not the place after it, so flatten() handles that tag like
    // any other.
    if (!end && contains(kHiddenContent, name)) return closingTagOf(name, after);
    return after;
  }

  qsizetype skipPast(qsizetype from, std::string_view marker) const {
    const qsizetype found = in_.indexOf(QByteArrayView(marker.data(), qsizetype(marker.size())), from);
    // An unclosed comment or declaration swallows the rest of the input.
    return found < 0 ? in_.size() : found + qsizetype(marker.size());
  }

  // Where the end tag of `name` starts (its content skipped), or the end.
  qsizetype closingTagOf(const std::string& name, qsizetype from) const {
    const qsizetype n = in_.size();
    for (qsizetype at = in_.indexOf("</", from); at >= 0; at = in_.indexOf("</", at + 2)) {
      const qsizetype start = at + 2;
      if (start + qsizetype(name.size()) > n) break;
      bool same = true;
      // `name` is already in lower case, so only the input needs folding.
      for (std::size_t k = 0; k < name.size() && same; ++k) same = lower(in_[start + qsizetype(k)]) == name[k];
      if (same) return at;
    }
    return n;
  }

  QByteArrayView in_;
  QByteArray out_;
  bool space_ = false;
};

} // namespace

QStringList plainTextLinesOfHTML(QByteArrayView utf8) {
  const QByteArray flat = Flattener(utf8).flatten();
  // The parser decodes the character references exactly as in any text.
  QString text;
  if (const std::optional<HtmlDocument> document = HtmlDocument::parseBodyFragment(flat)) {
    const HtmlNode body = document->body();
    for (std::size_t i = 0; i < body.childCount(); ++i) text += body.child(i).text();
  } else {
    text = QString::fromUtf8(flat);
  }
  QStringList lines;
  for (const QStringView line : QStringView(text).split(u'\n')) {
    const QStringView trimmed = line.trimmed();
    // Trimming follows decoding, so a line holding just "&nbsp;" is dropped too.
    if (!trimmed.isEmpty()) lines << trimmed.toString();
  }
  return lines;
}

} // namespace velmora
