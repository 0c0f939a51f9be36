/*
 * Parses an HTML fragment with gumbo and gives read access to the resulting tree through HtmlNode,
 * a handle around a gumbo node pointer. HtmlDocument keeps the source text, the parse memory and
 * gumbo's output together, so a handle must not be used after its document is gone. A default
 * HtmlNode means "no node"; the accessors answer it with empty results, so lookups can be chained
 * without a check at each step.
 */
#include "core/interchange/HtmlDom.h"

#include "core/interchange/HtmlForeignContent.h"
#include "core/interchange/HtmlParseMemory.h"

#include <gumbo.h>

#include <cstring>

namespace velmora {

namespace {

// The node's data is a union, so its type must be known before a child list is read from it. Text
// and comments have none and give null, which childCount() turns into 0.
const GumboVector* childVector(const GumboNode* node) {
  if (node == nullptr) return nullptr;
  switch (node->type) {
  case GUMBO_NODE_DOCUMENT: return &node->v.document.children;
  case GUMBO_NODE_ELEMENT:
  case GUMBO_NODE_TEMPLATE: return &node->v.element.children;
  default: return nullptr;
  }
}

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool HtmlNode::isElement() const {
  return node_ != nullptr && (node_->type == GUMBO_NODE_ELEMENT || node_->type == GUMBO_NODE_TEMPLATE);
}

bool HtmlNode::isText() const {
  return node_ != nullptr &&
         (node_->type == GUMBO_NODE_TEXT || node_->type == GUMBO_NODE_WHITESPACE || node_->type == GUMBO_NODE_CDATA);
}

std::string HtmlNode::tagName() const {
  if (!isElement()) return {};
  const GumboElement& element = node_->v.element;
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  // Unknown elements keep only their source text ("<my-tag a=b>").
  GumboStringPiece piece = element.original_tag;
  // Cuts the source down to the bare name but keeps its case, hence the loop: "<My-Tag a=b>" ends
  // as "my-tag".
  gumbo_tag_from_original_text(&piece);
  std::string name(piece.data != nullptr ? piece.data : "", piece.length);
  for (char& c : name) c = lowerAscii(c);
  return name;
}

bool HtmlNode::is(std::string_view tag) const {
  if (!isElement()) return false;
  const GumboTag known = node_->v.element.tag;
  // Known tags are compared without building a string; only unknown ones go through tagName().
  // Both give lower-case names, so `tag` must be lower case too.
  if (known != GUMBO_TAG_UNKNOWN) return tag == gumbo_normalized_tagname(known);
  return tagName() == tag;
}

std::size_t HtmlNode::childCount() const {
  const GumboVector* vector = childVector(node_);
  return vector != nullptr ? vector->length : 0;
}

HtmlNode HtmlNode::child(std::size_t index) const {
  const GumboVector* vector = childVector(node_);
  if (vector == nullptr || index >= vector->length) return {};
  return HtmlNode(static_cast<const GumboNode*>(vector->data[index]));
}

std::vector<HtmlNode> HtmlNode::children() const {
  std::vector<HtmlNode> nodes;
  const std::size_t count = childCount();
  nodes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) nodes.push_back(child(i));
  return nodes;
}

std::vector<HtmlNode> HtmlNode::elementChildren() const {
  std::vector<HtmlNode> nodes;
  const std::size_t count = childCount();
  for (std::size_t i = 0; i < count; ++i)
    if (HtmlNode node = child(i); node.isElement()) nodes.push_back(node);
  return nodes;
}

HtmlNode HtmlNode::parent() const {
  if (node_ == nullptr) return {};
  HtmlNode up(node_->parent);
  // The document node above the root is not an element, so climbing ends with an empty node there.
  return up.isElement() ? up : HtmlNode();
}

QString HtmlNode::attribute(const char* name) const {
  if (!isElement()) return {};
  const GumboAttribute* attribute = gumbo_get_attribute(&node_->v.element.attributes, name);
  // A missing attribute gives a null string and one without a value an empty string; isEmpty() is
  // true for both, so use hasAttribute() for flags such as "checked".
  return attribute != nullptr ? QString::fromUtf8(attribute->value) : QString();
}

bool HtmlNode::hasAttribute(const char* name) const {
  return isElement() && gumbo_get_attribute(&node_->v.element.attributes, name) != nullptr;
}

bool HtmlNode::hasClass(QStringView name) const {
  const QString list = attribute("class");
  qsizetype i = 0;
  while (i < list.size()) {
    while (i < list.size() && list[i].isSpace()) ++i;
    const qsizetype start = i;
    while (i < list.size() && !list[i].isSpace()) ++i;
    // Whole names are compared, with case: class="not-indented" does not match "indented", while
    // class="a indented" does.
    if (i > start && QStringView(list).sliced(start, i - start) == name) return true;
  }
  return false;
}

QString HtmlNode::text() const {
  return isText() ? QString::fromUtf8(node_->v.text.text) : QString();
}

namespace {

// Visits the elements below `root` in document order, not entering those
// `skip` accepts, until `visit` returns false. An explicit stack of (parent,
// next child index): depth costs no native stack.
void walkElements(HtmlNode root, const std::function<bool(HtmlNode)>& visit,
                  const std::function<bool(HtmlNode)>& skip) {
  std::vector<std::pair<HtmlNode, std::size_t>> stack{{root, 0}};
  while (!stack.empty()) {
    // These references point into the stack. The index is advanced before emplace_back() below,
    // which may move the entries and leave both references dangling.
    auto& [parent, index] = stack.back();
    if (index >= parent.childCount()) {
      stack.pop_back();
      continue;
    }
    const HtmlNode node = parent.child(index++);
    if (!node.isElement()) continue;
    // Tested before the visit, so a skipped element is neither reported nor entered.
    if (skip && skip(node)) continue;
    if (!visit(node)) return;
    stack.emplace_back(node, 0);
  }
}

} // namespace

HtmlNode HtmlNode::findFirst(const std::function<bool(HtmlNode)>& match,
                             const std::function<bool(HtmlNode)>& skip) const {
  HtmlNode found;
  walkElements(
      *this,
      [&](HtmlNode node) {
        // Returning true means "go on": the walk stops at the first match.
        if (!match(node)) return true;
        found = node;
        return false;
      },
      skip);
  return found;
}

std::vector<HtmlNode> HtmlNode::findAll(const std::function<bool(HtmlNode)>& match,
                                        const std::function<bool(HtmlNode)>& skip) const {
  std::vector<HtmlNode> found;
  walkElements(
      *this,
      [&](HtmlNode node) {
        // The walk also goes on below a match, so matches nested in other matches are listed,
        // outer ones first.
        if (match(node)) found.push_back(node);
        return true;
      },
      skip);
  return found;
}

HtmlDocument::~HtmlDocument() = default;

std::optional<HtmlDocument> HtmlDocument::parseBodyFragment(QByteArrayView utf8) {
  const QByteArray html = withoutForeignContent(utf8);
  // The parsed tree points back into this text, as tagName() relies on for unknown elements.
  // Holding the string on the heap keeps its characters at the same address when the document
  // object is moved.
  auto source = std::make_unique<std::string>(html.data(), static_cast<std::size_t>(html.size()));
  auto memory = std::make_unique<HtmlParseMemory>();
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &HtmlParseMemory::allocate;
  options.deallocator = &HtmlParseMemory::release;
  // gumbo hands this pointer to both callbacks, so the tree's memory comes from this object, which
  // therefore has to live as long as the output.
  options.userdata = memory.get();
  // Parses the input as if it stood inside a <body>, so a bare "<li>" or plain text needs no
  // surrounding page.
  options.fragment_context = GUMBO_TAG_BODY;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  // Each recorded error copies the stack of open elements: with errors on, a
  // deep tree costs the square of its depth in memory.
  options.max_errors = 0;
  const GumboOutput* output = gumbo_parse_with_options(&options, source->data(), source->size());
  if (output == nullptr) return std::nullopt;
  if (output->root == nullptr || output->root->type != GUMBO_NODE_ELEMENT) return std::nullopt;
  return HtmlDocument(std::move(source), std::move(memory), output);
}

HtmlNode HtmlDocument::body() const {
  // A fragment parsed in body context hangs from the root <html> element.
  return output_ ? HtmlNode(output_->root) : HtmlNode();
}

} // namespace velmora
