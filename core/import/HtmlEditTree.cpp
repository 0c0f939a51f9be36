/*
 * Turns page bytes into an editable node tree, then queries, edits and serialises that tree.
 * parse() screens the input with scans before gumbo builds its own tree, and copies that one under
 * exact depth and node limits. The nodes sit in one deque and are joined by raw parent, child and
 * sibling pointers, which remove(), insertBefore() and append() keep consistent in both
 * directions. following() is the document-order walk behind select(), text(), rawText() and
 * firstElement(), while innerHTML() walks by itself because it has to write end tags on the way
 * up.
 */
#include "core/import/HtmlEditTree.h"

#include "core/import/HtmlHeadStyles.h"
#include "core/interchange/HtmlForeignContent.h"
#include "core/interchange/HtmlNestingScan.h"
#include "core/interchange/HtmlParseMemory.h"

#include <gumbo.h>

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>

namespace velmora {

QString tooDeeplyNestedMessage() {
  return QStringLiteral("This page is too deeply nested to convert safely.");
}

// ---- nodes ----

std::string_view HtmlEditNode::attribute(std::string_view name) const {
  // The returned view points into the node's own string, so a later setAttribute() on this node
  // can invalidate it. An empty value and a missing attribute look alike here; hasAttribute()
  // tells them apart.
  for (const auto& [key, value] : attributes)
    if (key == name) return value;
  return {};
}

bool HtmlEditNode::hasAttribute(std::string_view name) const {
  return std::any_of(attributes.begin(), attributes.end(), [&](const auto& a) { return a.first == name; });
}

// An existing attribute keeps its place in the serialised tag, a new one goes to the end. Names
// are compared exactly, so the caller passes them in lower case.
void HtmlEditNode::setAttribute(std::string_view name, std::string value) {
  for (auto& [key, current] : attributes) {
    if (key == name) {
      current = std::move(value);
      return;
    }
  }
  attributes.emplace_back(std::string(name), std::move(value));
}

// Compares whole tokens of the list: class "note wide" has "note" but not "not". Case counts, and
// an empty name matches nothing.
bool HtmlEditNode::hasClass(std::string_view name) const {
  const std::string_view list = attribute("class");
  std::size_t i = 0;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (i < list.size()) {
    while (i < list.size() && space(list[i])) ++i;
    const std::size_t start = i;
    while (i < list.size() && !space(list[i])) ++i;
    if (i > start && list.substr(start, i - start) == name) return true;
  }
  return false;
}

// ---- parsing ----

namespace {

// Depth the linear scan may estimate before gumbo is spared the input. The
// scan sees a body fragment (html, head and body tags count for nothing) and
// errs deeper where it differs from the parser, so it gets room above the
// tree's own limit, which is checked exactly on the copy.
constexpr int kScanDepthLimit = 150;

// Only the input is folded to lower case, so `word` must already be lower case. Too little input
// left gives false.
bool startsWithAsciiCaseless(QByteArrayView bytes, qsizetype at, std::string_view word) {
  if (at + static_cast<qsizetype>(word.size()) > bytes.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = bytes[at + static_cast<qsizetype>(i)];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Start tags and comments outside comments and raw text: each becomes at
// least one node of the tree, so more of them than the budget can never
// convert, and gumbo is not asked to build them.
qsizetype countStartTags(QByteArrayView bytes, qsizetype stopAbove) {
  // The content of these elements is text to the scan, so a "<" inside them starts no tag.
  static constexpr std::array<std::string_view, 9> rawText = {"script",   "style",    "xmp",   "iframe",   "noembed",
                                                              "noframes", "textarea", "title", "plaintext"};
  qsizetype count = 0;
  qsizetype i = 0;
  const qsizetype size = bytes.size();
  // Counting ends at stopAbove + 1, which is all the caller's comparison needs.
  while (i < size && count <= stopAbove) {
    const char* found =
        static_cast<const char*>(std::memchr(bytes.data() + i, '<', static_cast<std::size_t>(size - i)));
    if (found == nullptr) break;
    i = found - bytes.data();
    if (startsWithAsciiCaseless(bytes, i, "<!--")) {
      ++count;
      const qsizetype end = QByteArrayView(bytes).indexOf("-->", i + 4);
      // An unclosed comment swallows the rest of the input, so no tag can follow.
      if (end < 0) break;
      i = end + 3;
      continue;
    }
    // "</p>", "<!doctype" and the "<" of "a < b" have no letter next and count for nothing.
    if (i + 1 >= size || !isAsciiLetter(bytes[i + 1])) {
      ++i;
      continue;
    }
    ++count;
    qsizetype nameEnd = i + 1;
    while (nameEnd < size && (isAsciiLetter(bytes[nameEnd]) || (bytes[nameEnd] >= '0' && bytes[nameEnd] <= '9')))
      ++nameEnd;
    std::string name(bytes.data() + i + 1, static_cast<std::size_t>(nameEnd - i - 1));
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    i = nameEnd;
    if (std::find(rawText.begin(), rawText.end(), name) != rawText.end()) {
      // No end tag closes plaintext, so the rest of the input is text.
      if (name == "plaintext") break;
      // Everything up to the matching end tag is text.
      const std::string end = "</" + name;
      qsizetype at = i;
      for (;;) {
        const qsizetype close = QByteArrayView(bytes).indexOf('<', at);
        // Without an end tag the rest is text as well, and the count is final.
        if (close < 0) return count;
        if (startsWithAsciiCaseless(bytes, close, end)) {
          i = close + static_cast<qsizetype>(end.size());
          break;
        }
        at = close + 1;
      }
    }
  }
  return count;
}

// Known tags are named from gumbo's table. For others gumbo keeps only the source text, from which
// gumbo_tag_from_original_text() cuts the name in its original case: "<My-Tag id=x>" gives
// "My-Tag", then "my-tag". The null check keeps a null pointer away from the string constructor.
std::string tagNameOf(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  GumboStringPiece piece = element.original_tag;
  gumbo_tag_from_original_text(&piece);
  std::string name(piece.data != nullptr ? piece.data : "", piece.length);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

} // namespace

// Adding at the end of a deque does not move the elements already there, as a vector might. All
// the raw pointers between nodes rely on that.
HtmlEditNode* HtmlEditTree::make(HtmlEditNode::Type type) {
  nodes_->emplace_back();
  HtmlEditNode* node = &nodes_->back();
  node->type = type;
  return node;
}

std::expected<HtmlEditTree, NotionImportError> HtmlEditTree::parse(QByteArrayView utf8) {
  const auto refused = std::unexpected(NotionImportError::message(tooDeeplyNestedMessage()));
  // gumbo's elements point into this buffer for their original tags, so it has to live until the
  // copy below is done.
  const QByteArray html = withBlankHeadStyles(withoutForeignContent(utf8));
  // A start tag takes at least two bytes ("<a"), so only larger input can
  // hold more of them than the budget.
  const bool mayHoldTooManyTags = html.size() / 2 > kNodeLimit;
  // Input of up to 1,000,001 bytes halves to at most 500,000 and skips the tag count; the depth
  // scan runs for every page.
  if (htmlParseExceeds(html, kScanDepthLimit) || (mayHoldTooManyTags && countStartTags(html, kNodeLimit) > kNodeLimit))
    return refused;

  // Freed with the parse once the tree is copied.
  HtmlParseMemory memory;
  GumboOptions options = kGumboDefaultOptions;
  // All of gumbo's allocations go to `memory`, which is handed back to these functions as
  // userdata. That is why none of the returns below has to destroy the output.
  options.allocator = &HtmlParseMemory::allocate;
  options.deallocator = &HtmlParseMemory::release;
  options.userdata = &memory;
  // Each recorded error copies the stack of open elements.
  options.max_errors = 0;
  const GumboOutput* output =
      gumbo_parse_with_options(&options, html.constData(), static_cast<std::size_t>(html.size()));
  if (output == nullptr || output->document == nullptr)
    return std::unexpected(NotionImportError::message(QStringLiteral("This page could not be read as HTML.")));

  HtmlEditTree tree;
  // A gumbo node still to be copied, with the finished copy it goes under and its depth.
  struct Pending {
    const GumboNode* source;
    HtmlEditNode* parent;
    int depth;
  };
  // With the document at depth 0, html stands at 1, body at 2 and the content of the body from 3
  // on.
  std::vector<Pending> stack{{output->document, nullptr, 0}};
  int budget = kNodeLimit;
  while (!stack.empty()) {
    const Pending pending = stack.back();
    stack.pop_back();
    // The budget is read before it is lowered, so 500,000 nodes pass and the next one is refused.
    // The document, text and comments count too. Depth 100 passes, 101 does not.
    if (budget-- == 0 || pending.depth > kDepthLimit) return refused;
    const GumboNode* source = pending.source;
    HtmlEditNode* node = nullptr;
    const GumboVector* children = nullptr;
    switch (source->type) {
    case GUMBO_NODE_DOCUMENT:
      node = tree.make(HtmlEditNode::Type::document);
      children = &source->v.document.children;
      break;
    case GUMBO_NODE_ELEMENT:
    // gumbo stores a template in the same union member as an element, so both are read alike.
    case GUMBO_NODE_TEMPLATE: {
      node = tree.make(HtmlEditNode::Type::element);
      const GumboElement& element = source->v.element;
      node->tag = tagNameOf(element);
      node->attributes.reserve(element.attributes.length);
      for (unsigned i = 0; i < element.attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        // Copied into strings of the tree, because gumbo's memory goes when parse() returns.
        node->attributes.emplace_back(attribute->name, attribute->value);
      }
      children = &element.children;
      break;
    }
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    // White space between elements stays as a text node, so that serialising the tree gives it
    // back.
    case GUMBO_NODE_WHITESPACE:
      node = tree.make(HtmlEditNode::Type::text);
      node->data = source->v.text.text;
      break;
    case GUMBO_NODE_COMMENT:
      node = tree.make(HtmlEditNode::Type::comment);
      node->data = source->v.text.text;
      break;
    }
    if (node == nullptr) continue;
    if (pending.parent != nullptr)
      append(pending.parent, node);
    else
      tree.document_ = node;
    // Pushed from last to first, so that the first child is popped next. For children a, b, c the
    // stack gets c, b, a; a is copied with everything inside it before b, and append() at the
    // parent's end restores the order of the siblings.
    if (children != nullptr)
      for (unsigned i = children->length; i-- > 0;)
        stack.push_back({static_cast<const GumboNode*>(children->data[i]), node, pending.depth + 1});
  }
  // A move hands over the pointer to the deque and leaves the nodes where they are, so document_
  // and the links between nodes stay valid.
  return tree;
}

// ---- structure ----

HtmlEditNode* HtmlEditTree::body() const {
  // Looks only at children of an html element directly below the document, so an element named
  // body further down is not taken.
  for (HtmlEditNode* html = document_->firstChild; html != nullptr; html = html->next) {
    if (!html->is("html")) continue;
    for (HtmlEditNode* child = html->firstChild; child != nullptr; child = child->next)
      if (child->is("body")) return child;
  }
  return nullptr;
}

// Climbs to the top: a removed subtree ends at null without meeting the document. The document
// itself counts as attached, a null node does not.
bool HtmlEditTree::isAttached(const HtmlEditNode* node) const {
  while (node != nullptr && node != document_) node = node->parent;
  return node == document_;
}

// Closes the gap on each side, or moves the parent's first or last pointer when the node stands at
// an end. The node's own children stay linked to it, so a subtree moves as one piece.
void HtmlEditTree::remove(HtmlEditNode* node) {
  HtmlEditNode* parent = node->parent;
  if (parent == nullptr) return;
  (node->previous ? node->previous->next : parent->firstChild) = node->next;
  (node->next ? node->next->previous : parent->lastChild) = node->previous;
  // The null parent is what marks a node as detached and makes a second remove() do nothing.
  node->parent = node->previous = node->next = nullptr;
}

void HtmlEditTree::insertBefore(HtmlEditNode* reference, HtmlEditNode* node) {
  // With a detached reference nothing happens at all: the node stays where it was.
  HtmlEditNode* parent = reference->parent;
  if (parent == nullptr) return;
  // Has to come before reference->previous is read. If the node already stands right before the
  // reference, the old value would link the node to itself. The node must be neither the reference
  // nor one of its ancestors.
  remove(node);
  node->parent = parent;
  node->previous = reference->previous;
  node->next = reference;
  (reference->previous ? reference->previous->next : parent->firstChild) = node;
  reference->previous = node;
}

// Also moves a node that already has a place, since it is taken out there first. The node must be
// neither the parent nor one of its ancestors, or the links would form a loop.
void HtmlEditTree::append(HtmlEditNode* parent, HtmlEditNode* node) {
  remove(node);
  node->parent = parent;
  node->previous = parent->lastChild;
  (parent->lastChild ? parent->lastChild->next : parent->firstChild) = node;
  parent->lastChild = node;
}

// The children are detached, not freed; pointers to them stay usable as long as the tree lives.
void HtmlEditTree::removeChildren(HtmlEditNode* node) {
  while (node->firstChild != nullptr) remove(node->firstChild);
}

// The new node is detached and changes nothing in the page until append() or insertBefore() places
// it. The tag should be lower case, because is() and the selectors compare exactly. The node limit
// is applied by parse() only, not here.
HtmlEditNode* HtmlEditTree::createElement(std::string tag,
                                          std::vector<std::pair<std::string, std::string>> attributes) {
  HtmlEditNode* node = make(HtmlEditNode::Type::element);
  node->tag = std::move(tag);
  node->attributes = std::move(attributes);
  return node;
}

HtmlEditNode* HtmlEditTree::createText(std::string text) {
  HtmlEditNode* node = make(HtmlEditNode::Type::text);
  node->data = std::move(text);
  return node;
}

namespace {

// The node after `node` in document order within `root`, or null.
const HtmlEditNode* following(const HtmlEditNode* node, const HtmlEditNode* root) {
  // First child, else next sibling, else the next sibling of the nearest ancestor that has one.
  // The climb ends at `root`, so the siblings of `root` are not entered. `node` must be `root` or
  // lie below it.
  if (node->firstChild != nullptr) return node->firstChild;
  while (node != root) {
    if (node->next != nullptr) return node->next;
    node = node->parent;
  }
  return nullptr;
}

// All named parts have to hold; an empty compound matches every element. Attributes are tested for
// presence, not for their value.
bool matchesCompound(const HtmlEditNode& node, const HtmlCompoundSelector& compound) {
  if (!compound.tag.empty() && node.tag != compound.tag) return false;
  for (const std::string& name : compound.classes)
    if (!node.hasClass(name)) return false;
  for (const std::string& name : compound.attributes)
    if (!node.hasAttribute(name)) return false;
  return true;
}

} // namespace

// Works through each selector from left to right over flat arrays. `current` marks the elements
// matching the selector up to the step reached. For "div > p" it starts as the div elements,
// `reach` then marks their element children, and `current` becomes those of them that are p.
// Alternatives are merged in `chosen`, so an element that matches two of them is returned once.
std::vector<HtmlEditNode*> HtmlEditTree::select(const HtmlSelector& selector) const {
  // The elements in document order, each with the index of its parent
  // element (-1 at the top) and of its previous element sibling (-1 first).
  std::vector<HtmlEditNode*> elements;
  std::vector<int> parentOf;
  std::vector<int> previousOf;
  for (const HtmlEditNode* node = document_->firstChild; node != nullptr; node = following(node, document_)) {
    if (!node->isElement()) continue;
    // Parents and previous siblings come earlier in this walk, so their numbers are already fresh
    // when read below, and those of an earlier query do no harm. The number is kept in the node,
    // so two queries must not run on one tree at the same time.
    node->order = static_cast<int>(elements.size());
    elements.push_back(const_cast<HtmlEditNode*>(node));
    parentOf.push_back(node->parent->isElement() ? node->parent->order : -1);
    int previous = -1;
    // Steps over text and comments, since the sibling combinator relates elements only.
    for (const HtmlEditNode* sibling = node->previous; sibling != nullptr; sibling = sibling->previous) {
      if (sibling->isElement()) {
        previous = sibling->order;
        break;
      }
    }
    previousOf.push_back(previous);
  }

  const std::size_t count = elements.size();
  std::vector<char> chosen(count, 0);
  std::vector<char> current(count);
  std::vector<char> reach(count);
  for (const HtmlComplexSelector& complex : selector.alternatives) {
    for (std::size_t i = 0; i < count; ++i) current[i] = matchesCompound(*elements[i], complex.first);
    for (const auto& [combinator, compound] : complex.steps) {
      // reach[i]: the relation to an element of `current` holds for i. Parents
      // and previous siblings come earlier in document order, so one forward
      // pass settles every element.
      for (std::size_t i = 0; i < count; ++i) {
        const int parent = parentOf[i];
        const int previous = previousOf[i];
        switch (combinator) {
        case HtmlCombinator::child: reach[i] = parent >= 0 && current[parent]; break;
        // reach[parent] carries the relation further down: with div > ul > li and the div in
        // `current`, ul is reached through the div and li through ul.
        case HtmlCombinator::descendant: reach[i] = parent >= 0 && (current[parent] || reach[parent]); break;
        // The same idea along siblings: after h1, p, p with h1 in `current`, the second p is
        // reached through the first.
        case HtmlCombinator::subsequentSibling:
          reach[i] = previous >= 0 && (current[previous] || reach[previous]);
          break;
        }
      }
      // A separate pass, because `reach` must be settled from the old `current`; overwriting it
      // earlier would mix two steps.
      for (std::size_t i = 0; i < count; ++i) current[i] = reach[i] && matchesCompound(*elements[i], compound);
    }
    for (std::size_t i = 0; i < count; ++i) chosen[i] |= current[i];
  }
  std::vector<HtmlEditNode*> result;
  for (std::size_t i = 0; i < count; ++i)
    if (chosen[i]) result.push_back(elements[i]);
  return result;
}

// ---- text and serialisation ----

namespace {

// Elements whose start puts a space into text(), so that "<p>a</p><p>b</p>" reads "a b" and not
// "ab". Inline elements such as b add none, which keeps words with partial formatting whole.
bool addsSpace(const HtmlEditNode& element) {
  static constexpr std::array<std::string_view, 30> blocks = {
      "address",  "article",    "aside",  "blockquote", "br",   "dd",  "details", "div", "dl",      "dt",
      "fieldset", "figcaption", "figure", "footer",     "form", "h1",  "h2",      "h3",  "h4",      "h5",
      "h6",       "header",     "hr",     "li",         "main", "nav", "ol",      "p",   "section", "table"};
  return std::find(blocks.begin(), blocks.end(), element.tag) != blocks.end() || element.tag == "tr" ||
         element.tag == "td" || element.tag == "th" || element.tag == "ul" || element.tag == "pre";
}

// Elements without an end tag; innerHTML() does not descend into them.
bool isVoid(std::string_view tag) {
  static constexpr std::array<std::string_view, 19> voids = {
      "area",  "base",   "basefont", "bgsound", "br",    "col",    "embed", "frame", "hr",   "img",
      "input", "keygen", "link",     "meta",    "param", "source", "track", "wbr",   "image"};
  return std::find(voids.begin(), voids.end(), tag) != voids.end();
}

// Parsers resolve no character references in these, so their text is written as it is; escaping
// would turn "a > b" in a style sheet into "a &gt; b". In textarea and title references are
// resolved, so these two are left out and get escaped.
bool holdsRawText(const HtmlEditNode* parent) {
  if (parent == nullptr || !parent->isElement()) return false;
  static constexpr std::array<std::string_view, 8> raw = {"style",   "script",   "xmp",       "iframe",
                                                          "noembed", "noframes", "plaintext", "noscript"};
  return std::find(raw.begin(), raw.end(), parent->tag) != raw.end();
}

// Ampersands and no-break spaces are escaped in both modes, double quotes only in attribute
// values, angle brackets only in text.
void escapeInto(QByteArray& out, std::string_view text, bool attributeMode) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') {
      out.append("&amp;");
    } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
      out.append("&nbsp;");
      // U+00A0 is the two bytes C2 A0 in UTF-8, so the second is skipped here. Other characters
      // led by C2, such as C2 A9, pass through unchanged.
      ++i;
    } else if (attributeMode && c == '"') {
      out.append("&quot;");
    } else if (!attributeMode && c == '<') {
      out.append("&lt;");
    } else if (!attributeMode && c == '>') {
      out.append("&gt;");
    } else {
      out.append(c);
    }
  }
}

void openTag(QByteArray& out, const HtmlEditNode& element) {
  out.append('<');
  out.append(element.tag.data(), static_cast<qsizetype>(element.tag.size()));
  // An attribute without a value is written as name="", which means the same in HTML.
  for (const auto& [name, value] : element.attributes) {
    out.append(' ');
    out.append(name.data(), static_cast<qsizetype>(name.size()));
    out.append("=\"");
    escapeInto(out, value, true);
    out.append('"');
  }
  out.append('>');
}

void closeTag(QByteArray& out, const HtmlEditNode& element) {
  if (isVoid(element.tag)) return;
  out.append("</");
  out.append(element.tag.data(), static_cast<qsizetype>(element.tag.size()));
  out.append('>');
}

} // namespace

QString HtmlEditTree::decode(QByteArrayView utf8) {
  // Malformed bytes become U+FFFD rather than an error.
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
  return decoder.decode(utf8);
}

// The bytes are gathered first and decoded once; simplified() then folds doubled spaces and treats
// a no-break space as white space too. Only nodes below `root` are read, so a text node passed as
// `root` gives an empty string.
QString HtmlEditTree::text(const HtmlEditNode* root) {
  std::string collected;
  for (const HtmlEditNode* node = root->firstChild; node != nullptr; node = following(node, root)) {
    if (node->type == HtmlEditNode::Type::text)
      collected += node->data;
    else if (node->isElement() && addsSpace(*node))
      collected += ' ';
  }
  return decode(collected).simplified();
}

QString HtmlEditTree::rawText(const HtmlEditNode* root) {
  std::string collected;
  for (const HtmlEditNode* node = root->firstChild; node != nullptr; node = following(node, root))
    if (node->type == HtmlEditNode::Type::text) collected += node->data;
  return decode(collected);
}

// The search starts at the first child, so `root` itself is never offered to `wanted`.
HtmlEditNode* HtmlEditTree::firstElement(const HtmlEditNode* root,
                                         const std::function<bool(const HtmlEditNode&)>& wanted) {
  for (const HtmlEditNode* node = root->firstChild; node != nullptr; node = following(node, root))
    if (node->isElement() && wanted(*node)) return const_cast<HtmlEditNode*>(node);
  return nullptr;
}

// Moves one cursor through the subtree without recursion. In "<p><b>x</b></p><i>", after x the
// climb closes b, then p, and goes on to i. The walk is over when the climb reaches `root`, whose
// own tags are not written.
QByteArray HtmlEditTree::innerHTML(const HtmlEditNode* root) {
  QByteArray out;
  const HtmlEditNode* node = root->firstChild;
  while (node != nullptr) {
    switch (node->type) {
    case HtmlEditNode::Type::text:
      if (holdsRawText(node->parent))
        out.append(node->data.data(), static_cast<qsizetype>(node->data.size()));
      else
        escapeInto(out, node->data, false);
      break;
    case HtmlEditNode::Type::comment:
      out.append("<!--");
      out.append(node->data.data(), static_cast<qsizetype>(node->data.size()));
      out.append("-->");
      break;
    case HtmlEditNode::Type::document: break;
    case HtmlEditNode::Type::element:
      openTag(out, *node);
      if (isVoid(node->tag)) break;
      // Parsers drop a newline directly after these start tags. A second one is written so that
      // the content survives: "\nx" in a pre becomes "<pre>\n\nx".
      if ((node->tag == "pre" || node->tag == "textarea" || node->tag == "listing") && node->firstChild != nullptr &&
          node->firstChild->type == HtmlEditNode::Type::text && node->firstChild->data.starts_with('\n'))
        out.append('\n');
      if (node->firstChild != nullptr) {
        node = node->firstChild;
        continue;
      }
      // Only an element without children gets here; the others are closed by the climb below.
      closeTag(out, *node);
      break;
    }
    // Up through the elements this node ends, closing each.
    while (node != root && node->next == nullptr) {
      node = node->parent;
      if (node != root) closeTag(out, *node);
    }
    node = node == root ? nullptr : node->next;
  }
  return out;
}

} // namespace velmora
