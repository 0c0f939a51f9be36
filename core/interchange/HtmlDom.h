#pragma once
// A small read-only view of an HTML body fragment parsed by gumbo, with just
// what the HTML reader asks of a document tree.
//
// - HtmlDocument owns the parsed tree; HtmlNode values point into it and are
//   valid only while their document lives. A null HtmlNode stands for "none".
// - The body is the element that holds the fragment's top-level nodes.
// - Text nodes are character data as written, entities decoded (white space
//   runs and CDATA sections included); comments, doctypes and the like are
//   neither text nor elements.
// - Tag names come in lower case; attribute names are matched as gumbo stores
//   them (lower case for HTML elements). A missing attribute reads as "".
// - The selector helpers search descendants (never the node itself) in
//   document order and can skip whole subtrees, which is how "nearest table"
//   and "nearest list item" conditions are met without walking up the tree.
// Nothing here throws or fails after parsing.

#include "core/interchange/HtmlParseMemory.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct GumboInternalNode;
struct GumboInternalOutput;

namespace velmora {

class HtmlNode {
public:
  HtmlNode() = default;
  explicit HtmlNode(const GumboInternalNode* node) : node_(node) {}

  bool isNull() const { return node_ == nullptr; }
  explicit operator bool() const { return node_ != nullptr; }
  bool isElement() const;
  bool isText() const;

  // Lower-case tag name of an element; "" for any other node.
  std::string tagName() const;
  bool is(std::string_view tag) const;

  std::size_t childCount() const;
  HtmlNode child(std::size_t index) const;
  std::vector<HtmlNode> children() const;
  std::vector<HtmlNode> elementChildren() const;
  // The parent element; null at the top of the tree.
  HtmlNode parent() const;

  // Attribute value, "" when absent.
  QString attribute(const char* name) const;
  bool hasAttribute(const char* name) const;
  // Whether the whitespace-separated "class" list holds the name exactly.
  bool hasClass(QStringView name) const;

  // The character data of a text node; "" for other nodes.
  QString text() const;

  // The first descendant in document order for which `match` holds, not
  // entering the subtree of any element for which `skip` holds (such an
  // element is not tested itself either).
  HtmlNode findFirst(const std::function<bool(HtmlNode)>& match, const std::function<bool(HtmlNode)>& skip = {}) const;
  // Every such descendant in document order.
  std::vector<HtmlNode> findAll(const std::function<bool(HtmlNode)>& match,
                                const std::function<bool(HtmlNode)>& skip = {}) const;

  friend bool operator==(HtmlNode, HtmlNode) = default;

private:
  const GumboInternalNode* node_ = nullptr;
};

class HtmlDocument {
public:
  // Parses UTF-8 as the content of a <body> element, SVG and MathML renamed
  // to ordinary elements first (HtmlForeignContent.h). Nothing when the
  // parser gives no tree.
  static std::optional<HtmlDocument> parseBodyFragment(QByteArrayView utf8);

  HtmlNode body() const;

  HtmlDocument(HtmlDocument&& other) noexcept
      : source_(std::move(other.source_)),
        memory_(std::move(other.memory_)),
        output_(std::exchange(other.output_, nullptr)) {}
  HtmlDocument& operator=(HtmlDocument&& other) noexcept {
    source_ = std::move(other.source_);
    memory_ = std::move(other.memory_);
    output_ = std::exchange(other.output_, nullptr);
    return *this;
  }
  ~HtmlDocument();

private:
  HtmlDocument(std::unique_ptr<std::string> source, std::unique_ptr<HtmlParseMemory> memory,
               const GumboInternalOutput* output)
      : source_(std::move(source)), memory_(std::move(memory)), output_(output) {}

  // gumbo keeps pointers into its input, so the bytes live as long as the tree.
  std::unique_ptr<std::string> source_;
  // Everything gumbo allocated, the tree included (HtmlParseMemory.h).
  std::unique_ptr<HtmlParseMemory> memory_;
  const GumboInternalOutput* output_ = nullptr;
};

} // namespace velmora
