#include "core/interchange/HtmlNestingScan.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora {

namespace {

// What the tree builder's rules need to know of a tag, as bits.
enum Category : std::uint32_t {
  kVoid = 1u << 0,
  kParagraph = 1u << 1,
  kListItem = 1u << 2,
  kDefinition = 1u << 3, // dd, dt
  kAnchorLike = 1u << 4, // a, nobr: a second one closes the first
  kButton = 1u << 5,
  kCell = 1u << 6,
  kRow = 1u << 7,
  kSection = 1u << 8, // tbody, thead, tfoot
  kTable = 1u << 9,
  kOption = 1u << 10,
  kOptgroup = 1u << 11,
  kSelect = 1u << 12,
  kHeading = 1u << 13,
  kScope = 1u << 14,      // boundaries of the default scope
  kListScope = 1u << 15,  // ol, ul: also bound list-item scope
  kTableScope = 1u << 16, // html, table, template
  kSpecial = 1u << 17,
  kStopsItem = 1u << 18,  // special but not address, div, p, li, dd, dt
  kClosesP = 1u << 19,    // start tags that end an open paragraph
  kFormatting = 1u << 20, // closed by the adoption agency
  kRawText = 1u << 21,
  kIgnoredStart = 1u << 22, // html, head, body, frameset inside a body
};
constexpr int kCategoryCount = 23;

// Categories whose open positions are tracked.
constexpr std::array kTracked = {kParagraph, kListItem, kDefinition, kCell,       kRow,     kSection,   kTable, kSelect,
                                 kHeading,   kScope,    kListScope,  kTableScope, kSpecial, kStopsItem, kButton};

int bitIndex(std::uint32_t bit) {
  int index = 0;
  while ((bit >> index) != 1u) ++index;
  return index;
}

const std::unordered_map<std::string_view, std::uint32_t>& knownTags() {
  static const std::unordered_map<std::string_view, std::uint32_t> tags = [] {
    std::unordered_map<std::string_view, std::uint32_t> t;
    auto add = [&](std::initializer_list<std::string_view> names, std::uint32_t bits) {
      for (std::string_view name : names) t[name] |= bits;
    };
    add({"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "image", "input", "keygen",
         "link", "meta", "param", "source", "track", "wbr"},
        kVoid);
    add({"p"}, kParagraph);
    add({"li"}, kListItem);
    add({"dd", "dt"}, kDefinition);
    add({"a", "nobr"}, kAnchorLike);
    add({"button"}, kButton);
    add({"td", "th"}, kCell);
    add({"tr"}, kRow);
    add({"tbody", "thead", "tfoot"}, kSection);
    add({"table"}, kTable);
    add({"option"}, kOption);
    add({"optgroup"}, kOptgroup);
    add({"select"}, kSelect);
    add({"h1", "h2", "h3", "h4", "h5", "h6"}, kHeading);
    add({"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"}, kScope);
    add({"ol", "ul"}, kListScope);
    add({"html", "table", "template"}, kTableScope);
    const std::initializer_list<std::string_view> special = {
        "address",  "applet",   "area",     "article", "aside",   "base",     "basefont",   "bgsound", "blockquote",
        "body",     "br",       "button",   "caption", "center",  "col",      "colgroup",   "dd",      "details",
        "dir",      "div",      "dl",       "dt",      "embed",   "fieldset", "figcaption", "figure",  "footer",
        "form",     "frame",    "frameset", "h1",      "h2",      "h3",       "h4",         "h5",      "h6",
        "head",     "header",   "hgroup",   "hr",      "html",    "iframe",   "img",        "input",   "keygen",
        "li",       "link",     "listing",  "main",    "marquee", "menu",     "meta",       "nav",     "noembed",
        "noframes", "noscript", "object",   "ol",      "p",       "param",    "plaintext",  "pre",     "script",
        "section",  "select",   "source",   "style",   "summary", "table",    "tbody",      "td",      "template",
        "textarea", "tfoot",    "th",       "thead",   "title",   "tr",       "track",      "ul",      "wbr",
        "xmp"};
    add(special, kSpecial);
    for (std::string_view name : special)
      if (name != "address" && name != "div" && name != "p" && name != "li" && name != "dd" && name != "dt")
        t[name] |= kStopsItem;
    add({"address",  "article",    "aside",   "blockquote", "center", "details", "dialog", "dir",  "div", "dl",
         "fieldset", "figcaption", "figure",  "footer",     "header", "hgroup",  "main",   "menu", "nav", "ol",
         "p",        "section",    "summary", "ul",         "h1",     "h2",      "h3",     "h4",   "h5",  "h6",
         "pre",      "listing",    "form",    "plaintext",  "hr",     "xmp",     "li",     "dd",   "dt",  "table"},
        kClosesP);
    add({"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"}, kFormatting);
    add({"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title", "plaintext"}, kRawText);
    add({"html", "head", "body", "frameset"}, kIgnoredStart);
    return t;
  }();
  return tags;
}

struct Token {
  bool end = false;
  std::string name;
};

class Scanner {
public:
  Scanner(QByteArrayView input, int limit) : in_(input), limit_(limit) {}

  bool exceeds() {
    qsizetype i = 0;
    const qsizetype n = in_.size();
    while (i < n) {
      if (in_[i] != '<') {
        ++i;
        continue;
      }
      if (startsWith(i, "<!--")) {
        i = skipPast(i + 4, "-->");
        continue;
      }
      if (i + 1 < n && (in_[i + 1] == '!' || in_[i + 1] == '?')) {
        i = skipPast(i + 2, ">");
        continue;
      }
      Token token;
      const qsizetype after = readTag(i, token);
      if (after < 0) {
        ++i; // not a tag: a literal "<"
        continue;
      }
      i = after;
      if (token.end) {
        endTag(token);
        continue;
      }
      const int id = idOf(token.name);
      startTag(id);
      if (depth() > limit_) return true;
      if ((categoriesOf_[id] & kRawText) && !stack_.empty() && stack_.back() == id) {
        if (token.name == "plaintext") return false;
        i = skipRawText(i, token.name);
      }
    }
    return false;
  }

private:
  QByteArrayView in_;
  int limit_;
  std::vector<int> stack_; // tag ids
  std::unordered_map<std::string, int> ids_;
  std::vector<std::uint32_t> categoriesOf_;
  std::vector<std::vector<int>> positionsOf_;                        // by tag id
  std::array<std::vector<int>, kCategoryCount> positionsByCategory_; // tracked categories only

  int depth() const { return static_cast<int>(stack_.size()); }

  bool startsWith(qsizetype at, std::string_view text) const {
    if (at + static_cast<qsizetype>(text.size()) > in_.size()) return false;
    for (std::size_t k = 0; k < text.size(); ++k)
      if (in_[at + static_cast<qsizetype>(k)] != text[k]) return false;
    return true;
  }

  qsizetype skipPast(qsizetype from, std::string_view end) const {
    const qsizetype found = QByteArrayView(in_).indexOf(QByteArrayView(end.data(), end.size()), from);
    return found < 0 ? in_.size() : found + static_cast<qsizetype>(end.size());
  }

  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
  static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
  static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  // Reads "<name ...>" or "</name ...>" at `at`; -1 when it is not a tag.
  qsizetype readTag(qsizetype at, Token& token) const {
    const qsizetype n = in_.size();
    qsizetype i = at + 1;
    if (i < n && in_[i] == '/') {
      token.end = true;
      ++i;
    }
    if (i >= n || !isLetter(in_[i])) return -1;
    while (i < n && !isSpace(in_[i]) && in_[i] != '/' && in_[i] != '>') token.name.push_back(lower(in_[i++]));
    // Attributes, honouring quotes, up to the closing ">".
    while (i < n) {
      const char c = in_[i];
      if (c == '>') return i + 1;
      if (c == '=') {
        ++i;
        while (i < n && isSpace(in_[i])) ++i;
        if (i < n && (in_[i] == '"' || in_[i] == '\'')) {
          const qsizetype close = QByteArrayView(in_).indexOf(in_[i], i + 1);
          if (close < 0) return n;
          i = close + 1;
        }
        continue;
      }
      ++i;
    }
    return n; // an unfinished tag at the end is dropped by the parser
  }

  qsizetype skipRawText(qsizetype from, const std::string& name) {
    const qsizetype n = in_.size();
    qsizetype i = from;
    while (true) {
      const qsizetype close = QByteArrayView(in_).indexOf("</", i);
      if (close < 0) return n;
      qsizetype k = close + 2;
      std::size_t m = 0;
      while (m < name.size() && k < n && lower(in_[k]) == name[m]) {
        ++k;
        ++m;
      }
      if (m == name.size() && (k >= n || isSpace(in_[k]) || in_[k] == '/' || in_[k] == '>')) return close;
      i = close + 2;
    }
  }

  int idOf(const std::string& name) {
    auto [it, inserted] = ids_.try_emplace(name, static_cast<int>(categoriesOf_.size()));
    if (inserted) {
      const auto& known = knownTags();
      const auto found = known.find(name);
      categoriesOf_.push_back(found != known.end() ? found->second : 0u);
      positionsOf_.emplace_back();
    }
    return it->second;
  }

  int topOf(int id) const { return positionsOf_[id].empty() ? -1 : positionsOf_[id].back(); }
  int topIn(Category category) const {
    const auto& positions = positionsByCategory_[bitIndex(category)];
    return positions.empty() ? -1 : positions.back();
  }
  bool topIs(std::uint32_t categories) const {
    return !stack_.empty() && (categoriesOf_[stack_.back()] & categories) != 0;
  }
  // The innermost open element of the category, when no boundary of the
  // scope lies between it and the current node.
  int inScope(Category category, std::uint32_t boundaries) const {
    const int at = topIn(category);
    if (at < 0) return -1;
    for (Category tracked : kTracked)
      if ((boundaries & tracked) && topIn(tracked) > at) return -1;
    return at;
  }
  int idInScope(int id, std::uint32_t boundaries) const {
    const int at = topOf(id);
    if (at < 0) return -1;
    for (Category tracked : kTracked)
      if ((boundaries & tracked) && topIn(tracked) > at) return -1;
    return at;
  }

  void push(int id) {
    const int position = depth();
    stack_.push_back(id);
    positionsOf_[id].push_back(position);
    for (Category tracked : kTracked)
      if (categoriesOf_[id] & tracked) positionsByCategory_[bitIndex(tracked)].push_back(position);
  }

  void pop() {
    const int id = stack_.back();
    stack_.pop_back();
    positionsOf_[id].pop_back();
    for (Category tracked : kTracked)
      if (categoriesOf_[id] & tracked) positionsByCategory_[bitIndex(tracked)].pop_back();
  }

  void popTo(int position) {
    while (depth() > position) pop();
  }

  void startTag(int id) {
    const std::uint32_t c = categoriesOf_[id];
    if (c & kIgnoredStart) return;
    if (topIn(kSelect) >= 0 && !selectStart(id, c)) return;
    if (c & kVoid) return;
    if (c & kClosesP) {
      if (const int p = inScope(kParagraph, kScope | kButton); p >= 0) popTo(p);
    }
    if ((c & kHeading) && topIs(kHeading)) pop();
    if (c & kListItem) {
      if (const int li = topIn(kListItem); li >= 0 && topIn(kStopsItem) < li) popTo(li);
    }
    if (c & kDefinition) {
      if (const int dd = topIn(kDefinition); dd >= 0 && topIn(kStopsItem) < dd) popTo(dd);
    }
    if (c & kAnchorLike) {
      if (const int a = idInScope(id, kScope); a >= 0 && topIn(kSpecial) < a) popTo(a);
    }
    if (c & kButton) {
      if (const int b = inScope(kButton, kScope); b >= 0) popTo(b);
    }
    if (c & kOption) {
      if (topIs(kOption)) pop();
    }
    if (c & kOptgroup) {
      if (topIs(kOption)) pop();
      if (topIs(kOptgroup)) pop();
    }
    if (c & (kCell | kRow | kSection | kTable)) {
      if (!tableStart(id, c)) return;
    }
    push(id);
  }

  // A start tag while a select is open: only the select's own content opens
  // elements; a nested select closes it, and a field or table tag closes it
  // before being read as usual. False when the tag is used up.
  bool selectStart(int id, std::uint32_t c) {
    if (c & kSelect) {
      popTo(topIn(kSelect));
      return false;
    }
    if (c & (kOption | kOptgroup)) return true;
    if ((c & (kTable | kSection | kRow | kCell)) || closesSelect(id)) {
      popTo(topIn(kSelect));
      return true;
    }
    return (c & kRawText) != 0 && isScript(id);
  }

  bool closesSelect(int id) const {
    return id == tagId("input") || id == tagId("keygen") || id == tagId("textarea") || id == tagId("caption");
  }
  bool isScript(int id) const { return id == tagId("script") || id == tagId("template"); }
  int tagId(const char* name) const {
    const auto found = ids_.find(name);
    return found == ids_.end() ? -2 : found->second;
  }

  // The table rules; false when the tag is ignored.
  bool tableStart(int id, std::uint32_t c) {
    const bool inTableContext = topIn(kTable) >= 0;
    if (c & kTable) {
      // A table directly inside table structure closes the open table.
      if (topIs(kTable | kSection | kRow)) popTo(topIn(kTable));
      return true;
    }
    if (!inTableContext) return false;
    if (c & kCell) {
      if (const int cell = inScope(kCell, kTableScope); cell >= 0) popTo(cell);
      if (topIs(kTable)) push(idOf("tbody"));
      if (topIs(kSection)) push(idOf("tr"));
      return topIs(kRow);
    }
    if (c & kRow) {
      if (const int row = inScope(kRow, kTableScope); row >= 0) popTo(row);
      if (topIs(kTable)) push(idOf("tbody"));
      return topIs(kSection);
    }
    // tbody, thead, tfoot
    if (const int section = inScope(kSection, kTableScope); section >= 0) popTo(section);
    (void)id;
    return topIs(kTable);
  }

  void endTag(const Token& token) {
    const auto found = ids_.find(token.name);
    if (found == ids_.end()) return; // never opened
    const int id = found->second;
    const std::uint32_t c = categoriesOf_[id];
    if (topOf(id) < 0) return;
    if (c & kIgnoredStart) return;
    if (const int select = topIn(kSelect); select >= 0) {
      // Inside a select only its own end tags count.
      if (c & kSelect)
        popTo(select);
      else if ((c & (kOption | kOptgroup)) && topIs(c))
        pop();
      return;
    }
    int at = -1;
    if (c & kParagraph)
      at = inScope(kParagraph, kScope | kButton);
    else if (c & kListItem)
      at = inScope(kListItem, kScope | kListScope);
    else if (c & kHeading)
      at = inScope(kHeading, kScope);
    else if (c & (kCell | kRow | kSection | kTable))
      at = idInScope(id, kTableScope);
    else if (c & kFormatting) {
      at = idInScope(id, kScope);
      // With a block inside it, the adoption agency keeps that block open
      // (re-nesting a copy of the formatting element), so nothing closes.
      if (at >= 0 && topIn(kSpecial) > at) at = -1;
    } else if (c & (kOption | kOptgroup))
      at = topIs(c) ? depth() - 1 : -1;
    else if (c & kSpecial)
      at = idInScope(id, kScope);
    else {
      at = topOf(id);
      if (topIn(kSpecial) > at) at = -1;
    }
    if (at >= 0) popTo(at);
  }
};

} // namespace

bool nestsDeeperThan(QByteArrayView utf8, int limit) {
  return Scanner(utf8, limit).exceeds();
}

} // namespace velmora
