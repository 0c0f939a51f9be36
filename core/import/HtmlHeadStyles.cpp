/*
 * Blanks the content of the style elements that stand at the start of a page, ahead of its first
 * real content. withBlankHeadStyles() steps over white space, comments, declarations and head
 * tags, with Prologue finding where tags end, and notes the range of each style's content. The
 * scan stops at the first thing it does not know or that never closes; ranges noted until then are
 * still blanked. Ranges are offsets into the unchanged bytes, so replacing waits until the scan is
 * over.
 */
#include "core/import/HtmlHeadStyles.h"

#include <QByteArrayView>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads tags by byte offset and keeps no position of its own; the caller carries it from one call
// to the next.
class Prologue {
public:
  explicit Prologue(const QByteArray& html) : s_(html) {}

  // The tag name at `at` (just after "<" or "</"), lower-cased; `at` moves past it.
  std::string name(qsizetype& at) const {
    std::string result;
    while (at < s_.size() && !isSpace(s_[at]) && s_[at] != '/' && s_[at] != '>') result += lower(s_[at++]);
    return result;
  }

  // Past the attributes to just after the tag's ">", quotes honoured as the
  // tokenizer honours them; -1 when the tag never closes.
  qsizetype tagEnd(qsizetype at) const {
    for (;;) {
      while (at < s_.size() && (isSpace(s_[at]) || s_[at] == '/')) ++at;
      if (at >= s_.size()) return -1;
      if (s_[at] == '>') return at + 1;
      // The attribute's name: its first character may be "=", which is then part of it.
      ++at;
      while (at < s_.size() && !isSpace(s_[at]) && s_[at] != '/' && s_[at] != '>' && s_[at] != '=') ++at;
      while (at < s_.size() && isSpace(s_[at])) ++at;
      if (at < s_.size() && s_[at] == '=') {
        ++at;
        while (at < s_.size() && isSpace(s_[at])) ++at;
        if (at < s_.size() && (s_[at] == '"' || s_[at] == '\'')) {
          // A ">" between quotes belongs to the value: <meta content="a>b"> ends at its last ">".
          const qsizetype close = s_.indexOf(s_[at], at + 1);
          if (close < 0) return -1;
          at = close + 1;
        } else {
          while (at < s_.size() && !isSpace(s_[at]) && s_[at] != '>') ++at;
        }
      }
    }
  }

  // Where "</" + name + a delimiter starts at or after `from`; -1 when none.
  qsizetype endTag(qsizetype from, std::string_view name) const {
    for (qsizetype at = s_.indexOf("</", from); at >= 0; at = s_.indexOf("</", at + 1)) {
      const qsizetype after = at + 2 + static_cast<qsizetype>(name.size());
      // A delimiter has to follow the name, so "</styles>" does not end a style. A candidate this
      // close to the end has no room for one, and neither has a later one.
      if (after >= s_.size()) return -1;
      bool same = true;
      for (std::size_t i = 0; i < name.size() && same; ++i)
        same = lower(s_[at + 2 + static_cast<qsizetype>(i)]) == name[i];
      if (same && (isSpace(s_[after]) || s_[after] == '/' || s_[after] == '>')) return at;
    }
    return -1;
  }

private:
  // A reference, so the bytes must outlive this object and stay unchanged while it is used.
  const QByteArray& s_;
};

bool isHeadTag(std::string_view name) {
  for (std::string_view head : {"html", "head", "meta", "link", "base", "basefont", "bgsound"})
    if (name == head) return true;
  return false;
}

} // namespace

QByteArray withBlankHeadStyles(QByteArray html) {
  // Content ranges to blank, found first and replaced from the last one.
  std::vector<std::pair<qsizetype, qsizetype>> styles;
  {
    const Prologue prologue(html);
    qsizetype at = 0;
    const qsizetype size = html.size();
    while (at < size) {
      while (at < size && isSpace(html[at])) ++at;
      if (at >= size || html[at] != '<') break;
      const QByteArrayView rest = QByteArrayView(html).sliced(at);
      if (rest.startsWith("<!--")) {
        // A comment ends at "-->" or "--!>", or at once as "<!-->" or "<!--->".
        if (rest.startsWith("<!-->")) {
          at += 5;
          continue;
        }
        if (rest.startsWith("<!--->")) {
          at += 6;
          continue;
        }
        const qsizetype dashes = html.indexOf("-->", at + 4);
        const qsizetype bang = html.indexOf("--!>", at + 4);
        // An unclosed comment takes in the rest of the page.
        if (dashes < 0 && bang < 0) break;
        at = bang >= 0 && (dashes < 0 || bang < dashes) ? bang + 4 : dashes + 3;
        continue;
      }
      if (rest.startsWith("<!")) {
        const qsizetype end = html.indexOf('>', at);
        if (end < 0) break;
        at = end + 1;
        continue;
      }
      const bool closing = rest.startsWith("</");
      qsizetype cursor = at + (closing ? 2 : 1);
      if (cursor >= size || !isLetter(html[cursor])) break;
      const std::string name = prologue.name(cursor);
      const qsizetype end = prologue.tagEnd(cursor);
      if (end < 0) break;
      if (closing) {
        // The scan goes on behind "</head>" but ends at any other end tag.
        if (name != "head") break;
        at = end;
        continue;
      }
      if (isHeadTag(name)) {
        at = end;
        continue;
      }
      if (name != "title" && name != "style" && name != "script") break;
      const qsizetype close = prologue.endTag(end, name);
      if (close < 0) break;
      // After "<!--" in a script the first "</script" need not be its end for a parser, so the
      // scan goes no further.
      if (name == "script" && QByteArrayView(html).sliced(end, close - end).contains("<!--")) break;
      if (name == "style" && close > end) styles.emplace_back(end, close - end);
      // An end tag may hold white space or attributes before its ">", so it is read like a start
      // tag.
      const qsizetype closeEnd = prologue.tagEnd(close + 2 + static_cast<qsizetype>(name.size()));
      if (closeEnd < 0) break;
      at = closeEnd;
    }
  }
  // Each replacement can change the length, which shifts only what lies behind it. With ranges at
  // 100 and 400, replacing the one at 400 first keeps the offset 100 right.
  for (auto it = styles.rbegin(); it != styles.rend(); ++it) html.replace(it->first, it->second, " ");
  return html;
}

} // namespace velmora
