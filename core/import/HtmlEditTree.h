#pragma once
// An editable HTML document for the conversion of exported pages: parsed by
// gumbo, copied into nodes of our own that can be removed, inserted and given
// new content, queried with the import's selectors (HtmlSelector.h) and
// serialised again as HTML5.
//
// Parsing is guarded, because a page is hostile input:
// - before gumbo sees the bytes, SVG and MathML are renamed to ordinary
//   elements (as the HTML reader does), a linear scan refuses input that
//   would nest far deeper than the limit (gumbo's time grows with the square
//   of the depth), and one that holds more start tags than the node budget
//   (gumbo's memory grows with every node);
// - the copy walks gumbo's tree with an explicit stack, the document at depth
//   0, and stops at the first node deeper than 100 or past 500,000 nodes.
// Each refusal is "This page is too deeply nested to convert safely.".
//
// Nodes live as long as their tree and keep their address; a removed node
// stays valid (detached) and isAttached() tells. Element and attribute names
// are lower case; text is UTF-8 with character references resolved.
// select() walks the document once per compound selector, whatever the
// combinators, so a query costs time linear in the tree.
// Not copyable; movable.

#include "core/import/HtmlSelector.h"
#include "core/import/NotionImportError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

struct HtmlEditNode {
  enum class Type { document, element, text, comment };

  Type type = Type::element;
  std::string tag;
  std::vector<std::pair<std::string, std::string>> attributes;
  // Character data of a text or comment node.
  std::string data;

  HtmlEditNode* parent = nullptr;
  HtmlEditNode* firstChild = nullptr;
  HtmlEditNode* lastChild = nullptr;
  HtmlEditNode* previous = nullptr;
  HtmlEditNode* next = nullptr;
  // Position among the elements during a query (scratch of select()).
  mutable int order = -1;

  bool isElement() const { return type == Type::element; }
  bool is(std::string_view name) const { return type == Type::element && tag == name; }
  // The attribute's value, "" when absent.
  std::string_view attribute(std::string_view name) const;
  bool hasAttribute(std::string_view name) const;
  void setAttribute(std::string_view name, std::string value);
  bool hasClass(std::string_view name) const;
};

class HtmlEditTree {
public:
  static constexpr int kDepthLimit = 100;
  static constexpr int kNodeLimit = 500'000;

  static std::expected<HtmlEditTree, NotionImportError> parse(QByteArrayView utf8);

  HtmlEditTree(HtmlEditTree&&) noexcept = default;
  HtmlEditTree& operator=(HtmlEditTree&&) noexcept = default;

  HtmlEditNode* document() const { return document_; }
  // The body element, or null (a frameset document has none).
  HtmlEditNode* body() const;

  // The matching elements below the document, in document order.
  std::vector<HtmlEditNode*> select(const HtmlSelector& selector) const;
  bool matches(const HtmlSelector& selector) const { return !select(selector).empty(); }

  bool isAttached(const HtmlEditNode* node) const;
  // Takes the node and everything inside out of its parent; nothing for a
  // detached node.
  static void remove(HtmlEditNode* node);
  static void insertBefore(HtmlEditNode* reference, HtmlEditNode* node);
  static void append(HtmlEditNode* parent, HtmlEditNode* node);
  static void removeChildren(HtmlEditNode* node);

  HtmlEditNode* createElement(std::string tag, std::vector<std::pair<std::string, std::string>> attributes = {});
  HtmlEditNode* createText(std::string text);

  // The text of the node and everything inside, white space runs collapsed
  // to one space and trimmed at both ends.
  static QString text(const HtmlEditNode* node);
  // The same text as written: every text node's data, nothing collapsed.
  static QString rawText(const HtmlEditNode* node);
  // The first element below `root` (in document order) that `wanted` takes,
  // or null.
  static HtmlEditNode* firstElement(const HtmlEditNode* root, const std::function<bool(const HtmlEditNode&)>& wanted);
  // UTF-8 as a QString, a leading U+FEFF kept (QString::fromUtf8 drops it,
  // but here it is content).
  static QString decode(QByteArrayView utf8);
  // The children serialised as HTML5.
  static QByteArray innerHTML(const HtmlEditNode* node);

private:
  HtmlEditTree() = default;
  HtmlEditNode* make(HtmlEditNode::Type type);

  std::unique_ptr<std::deque<HtmlEditNode>> nodes_ = std::make_unique<std::deque<HtmlEditNode>>();
  HtmlEditNode* document_ = nullptr;
};

// The sentence of every refusal of a page's tree.
QString tooDeeplyNestedMessage();

} // namespace velmora
