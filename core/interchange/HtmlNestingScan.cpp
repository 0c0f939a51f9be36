#include "core/interchange/HtmlNestingScan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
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
  kIgnoredStart = 1u << 22,  // html, head, body, frameset inside a body
  kMarker = 1u << 23,        // bounds the formatting elements reopened inside it
  kNoReconstruct = 1u << 24, // start tags that never reopen formatting elements
};
constexpr int kCategoryCount = 25;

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
    add({"applet", "marquee", "object", "caption", "template", "td", "th"}, kMarker);
    add({"textarea", "iframe", "noembed", "noframes", "title",    "script", "style", "template", "base",  "basefont",
         "bgsound",  "link",   "meta",    "caption",  "colgroup", "col",    "frame", "head",     "body",  "html",
         "frameset", "li",     "dd",      "dt",       "tr",       "td",     "th",    "tbody",    "thead", "tfoot",
         "table",    "h1",     "h2",      "h3",       "h4",       "h5",     "h6"},
        kNoReconstruct);
    for (auto& [name, bits] : t)
      if (bits & kClosesP) bits |= kNoReconstruct;
    return t;
  }();
  return tags;
}

struct Token {
  bool end = false;
  std::string name;
  std::uint64_t attributes = 0; // a digest of the attributes as written
};

class Scanner {
public:
  Scanner(QByteArrayView input, int limit, qsizetype elementLimit)
      : in_(input), limit_(limit), elementLimit_(elementLimit) {}

  int deepest() const { return deepest_; }
  qsizetype elements() const { return created_; }

  bool exceeds() {
    qsizetype i = 0;
    const qsizetype n = in_.size();
    while (i < n) {
      if (in_[i] != '<') {
        if (text()) return true;
        ++i;
        continue;
      }
      inText_ = false;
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
        if (text()) return true; // not a tag: a literal "<"
        ++i;
        continue;
      }
      i = after;
      if (token.end) {
        endTag(token);
        if (overLimits()) return true;
        continue;
      }
      const int id = idOf(token.name);
      startTag(id, token.attributes);
      if (overLimits()) return true;
      if ((categoriesOf_[id] & kRawText) && !stack_.empty() && stack_.back() == id) {
        if (token.name == "plaintext") return false;
        i = skipRawText(i, token.name);
      }
    }
    return false;
  }

private:
  // An entry of the parser's list of active formatting elements: a
  // formatting element the parser reopens (a copy of it) inside whatever
  // opens after it was closed by another element's end, until its own end
  // tag; or a marker, which bounds that inside cells, captions and objects.
  struct Entry {
    int id = -1;
    std::uint64_t attributes = 0;
    bool marker = false;
    bool open = true;  // its element is on the stack
    bool alive = true; // still in the list
  };

  QByteArrayView in_;
  int limit_;
  qsizetype elementLimit_;
  int deepest_ = 0;
  qsizetype created_ = 0; // elements the parse makes, reopened copies included
  bool inText_ = false;
  std::vector<Entry> entries_; // every entry made, by serial
  std::vector<int> active_;    // the list, as serials (dead ones skipped)
  qsizetype deadInActive_ = 0;
  std::vector<int> markers_;                  // serials of the markers in the list
  std::vector<int> slotEntry_;                // per stack slot, the entry it opened, or -1
  std::vector<bool> slotMarker_;              // per stack slot, whether it put a marker in the list
  std::vector<std::vector<int>> entriesOfId_; // serials by tag id
  std::unordered_map<std::uint64_t, std::vector<int>> sameEntries_; // serials by tag and attributes
  std::vector<int> stack_;                                          // tag ids
  std::unordered_map<std::string, int> ids_;
  std::vector<std::uint32_t> categoriesOf_;
  std::vector<std::vector<int>> positionsOf_;                        // by tag id
  std::array<std::vector<int>, kCategoryCount> positionsByCategory_; // tracked categories only

  int depth() const { return static_cast<int>(stack_.size()); }
  bool overLimits() const { return depth() > limit_ || created_ > elementLimit_; }

  // A piece of text reopens the formatting elements closed around it.
  bool text() {
    if (inText_) return false;
    inText_ = true;
    if (topIn(kSelect) < 0) reconstruct();
    return overLimits();
  }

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
    const qsizetype attributesStart = i;
    while (i < n) {
      const char c = in_[i];
      if (c == '>') {
        token.attributes = digest(in_.sliced(attributesStart, i - attributesStart));
        return i + 1;
      }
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

  // FNV-1a: attributes written alike are the same to the parser's limit of
  // three alike formatting elements (written differently, they may still be
  // the same: the estimate then errs larger).
  static std::uint64_t digest(QByteArrayView bytes) {
    std::uint64_t hash = 1469598103934665603ull;
    for (char c : bytes) {
      if (isSpace(c)) continue;
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return hash;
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
      entriesOfId_.emplace_back();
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

  void push(int id, int entry = -1) {
    const int position = depth();
    stack_.push_back(id);
    slotEntry_.push_back(entry);
    slotMarker_.push_back(false);
    ++created_;
    deepest_ = std::max(deepest_, depth());
    positionsOf_[id].push_back(position);
    for (Category tracked : kTracked)
      if (categoriesOf_[id] & tracked) positionsByCategory_[bitIndex(tracked)].push_back(position);
  }

  void pop() {
    const int id = stack_.back();
    if (const int entry = slotEntry_.back(); entry >= 0) entries_[entry].open = false;
    const bool marker = slotMarker_.back();
    slotEntry_.pop_back();
    slotMarker_.pop_back();
    if (marker) clearToLastMarker();
    stack_.pop_back();
    positionsOf_[id].pop_back();
    for (Category tracked : kTracked)
      if (categoriesOf_[id] & tracked) positionsByCategory_[bitIndex(tracked)].pop_back();
  }

  void popTo(int position) {
    while (depth() > position) pop();
  }

  // ---- the list of active formatting elements ----

  int lastMarker() const { return markers_.empty() ? -1 : markers_.back(); }

  // The newest live entry for the tag after the last marker, or -1.
  int entryFor(int id) {
    std::vector<int>& serials = entriesOfId_[id];
    while (!serials.empty() && !entries_[serials.back()].alive) serials.pop_back();
    return !serials.empty() && serials.back() > lastMarker() ? serials.back() : -1;
  }

  void removeEntry(int serial) {
    if (!entries_[serial].alive) return;
    entries_[serial].alive = false;
    if (++deadInActive_ > static_cast<qsizetype>(active_.size()) / 2 + 64) {
      std::erase_if(active_, [this](int s) { return !entries_[s].alive; });
      deadInActive_ = 0;
    }
  }

  // A formatting element joins the list; a fourth one written alike since
  // the last marker pushes out the oldest of the three.
  int addEntry(int id, std::uint64_t attributes) {
    const std::uint64_t key = attributes * 1099511628211ull ^ static_cast<std::uint64_t>(id);
    std::vector<int>& alike = sameEntries_[key];
    std::erase_if(alike, [this](int s) { return !entries_[s].alive; });
    int sinceMarker = 0;
    for (auto it = alike.rbegin(); it != alike.rend() && *it > lastMarker(); ++it) ++sinceMarker;
    if (sinceMarker >= 3) removeEntry(alike[alike.size() - 3]);
    const int serial = static_cast<int>(entries_.size());
    entries_.push_back(Entry{.id = id, .attributes = attributes});
    active_.push_back(serial);
    entriesOfId_[id].push_back(serial);
    alike.push_back(serial);
    return serial;
  }

  void pushMarker() {
    const int serial = static_cast<int>(entries_.size());
    entries_.push_back(Entry{.marker = true});
    active_.push_back(serial);
    markers_.push_back(serial);
    slotMarker_.back() = true;
  }

  void clearToLastMarker() {
    if (markers_.empty()) return;
    const int marker = markers_.back();
    markers_.pop_back();
    while (!active_.empty()) {
      const int serial = active_.back();
      active_.pop_back();
      if (!entries_[serial].alive) {
        --deadInActive_;
        continue;
      }
      entries_[serial].alive = false;
      if (serial == marker) break;
    }
    deadInActive_ = std::max<qsizetype>(deadInActive_, 0);
  }

  // Before text and most start tags the parser reopens, innermost last, every
  // formatting element of the list closed since the last marker or the newest
  // one still open. The copies are elements like any other: they count, and
  // they nest.
  void reconstruct() {
    std::size_t from = active_.size();
    while (from > 0) {
      const Entry& entry = entries_[active_[from - 1]];
      if (entry.alive && (entry.marker || entry.open)) break;
      --from;
    }
    for (std::size_t k = from; k < active_.size(); ++k) {
      const int serial = active_[k];
      if (!entries_[serial].alive) continue;
      push(entries_[serial].id, serial);
      entries_[serial].open = true;
      if (overLimits()) return;
    }
  }

  void startTag(int id, std::uint64_t attributes) {
    const std::uint32_t c = categoriesOf_[id];
    if (c & kIgnoredStart) return;
    const bool inSelect = topIn(kSelect) >= 0;
    if (inSelect && !selectStart(id, c)) return;
    if (c & kVoid) {
      if (!(c & kNoReconstruct) && !inSelect) reconstruct();
      ++created_;
      return;
    }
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
      if (const int entry = entryFor(id); entry >= 0) removeEntry(entry);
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
    if (!(c & kNoReconstruct) && !inSelect) {
      reconstruct();
      if (overLimits()) return;
    }
    push(id, (c & kFormatting) ? addEntry(id, attributes) : -1);
    if (c & kMarker) pushMarker();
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
    // An end of a paragraph or line break that was never opened makes one.
    if (token.name == "br") {
      startTag(idOf(token.name), 0);
      return;
    }
    if (token.name == "p" && (ids_.find(token.name) == ids_.end() || inScope(kParagraph, kScope | kButton) < 0) &&
        topIn(kSelect) < 0) {
      ++created_;
      return;
    }
    const auto found = ids_.find(token.name);
    if (found == ids_.end()) return; // never opened
    const int id = found->second;
    const std::uint32_t c = categoriesOf_[id];
    if ((c & kFormatting) && topIn(kSelect) < 0 && formattingEnd(id)) return;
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

  // The end of a formatting element in the list: closed elsewhere, it only
  // leaves the list; open with a block inside it, the parser moves that
  // block under copies of the formatting elements around it (counted here,
  // though the estimate keeps the nesting). False when the end is the
  // ordinary one.
  bool formattingEnd(int id) {
    const int entry = entryFor(id);
    if (entry < 0) return false;
    if (!entries_[entry].open) {
      removeEntry(entry);
      return true;
    }
    const int at = idInScope(id, kScope);
    if (at < 0) return true;
    if (topIn(kSpecial) > at) {
      int copies = 1;
      for (int k = at + 1; k < depth() && copies < 24; ++k)
        if (categoriesOf_[stack_[k]] & kFormatting) ++copies;
      created_ += copies;
      return true;
    }
    removeEntry(entry);
    popTo(at);
    return true;
  }
};

} // namespace

bool nestsDeeperThan(QByteArrayView utf8, int limit) {
  return Scanner(utf8, limit, std::numeric_limits<qsizetype>::max()).exceeds();
}

qsizetype htmlElementBudget(qsizetype bytes) {
  return bytes + 4096;
}

bool htmlParseExceeds(QByteArrayView utf8, int depthLimit) {
  return Scanner(utf8, depthLimit, htmlElementBudget(utf8.size())).exceeds();
}

HtmlParseEstimate estimateHtmlParse(QByteArrayView utf8) {
  Scanner scanner(utf8, std::numeric_limits<int>::max(), std::numeric_limits<qsizetype>::max());
  scanner.exceeds();
  return HtmlParseEstimate{.depth = scanner.deepest(), .elements = scanner.elements()};
}

} // namespace velmora
