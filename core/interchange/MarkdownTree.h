#pragma once
// A small read-only view of a cmark-gfm syntax tree: the parse the Markdown
// reader needs (GitHub tables, strikethrough and task items; no autolinks;
// smart punctuation off; source positions on) and the node facts it reads.
//
// MarkdownTree owns the parser and the document; MarkdownNode values point
// into it and are valid only while their tree lives. Texts come back as
// QString from cmark's UTF-8. Line numbers count from 1 (0 when unknown);
// columns count UTF-8 bytes from 1.

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct cmark_node;
struct cmark_parser;

namespace velmora {

enum class MarkdownNodeKind {
  document,
  blockQuote,
  list,
  item,
  codeBlock,
  htmlBlock,
  paragraph,
  heading,
  thematicBreak,
  table,
  tableRow,
  tableCell,
  text,
  softBreak,
  lineBreak,
  code,
  htmlInline,
  emphasis,
  strong,
  link,
  image,
  strikethrough,
  other,
};

enum class MarkdownTask { none, unchecked, checked };

class MarkdownNode {
public:
  MarkdownNode() = default;
  MarkdownNode(cmark_node* node, cmark_parser* parser) : node_(node), parser_(parser) {}

  explicit operator bool() const { return node_ != nullptr; }
  MarkdownNodeKind kind() const;

  MarkdownNode firstChild() const;
  MarkdownNode next() const;
  MarkdownNode parent() const;
  std::vector<MarkdownNode> children() const;

  int startLine() const;
  int endLine() const;
  int startColumn() const;

  int headingLevel() const;
  bool isOrderedList() const;
  int listStart() const;
  // The task checkbox of a list item.
  MarkdownTask task() const;
  // Text, code, raw HTML and code-block contents, as written.
  QString literal() const;
  // The first word of a fenced code block's info string, or nothing.
  std::optional<QString> codeLanguage() const;
  // Link destination or image source ("" when there is none).
  QString url() const;
  int tableColumns() const;

  // The node alone rendered as HTML: raw HTML passed through as written, soft
  // and hard line breaks both as "<br />" (a line break inside a block, as
  // the Markdown reader reads both).
  QString html() const;

private:
  cmark_node* node_ = nullptr;
  cmark_parser* parser_ = nullptr;
};

class MarkdownTree {
public:
  static MarkdownTree parse(QByteArrayView utf8);

  MarkdownNode document() const { return MarkdownNode(document_.get(), parser_.get()); }

private:
  struct FreeParser {
    void operator()(cmark_parser* parser) const;
  };
  struct FreeNode {
    void operator()(cmark_node* node) const;
  };
  // Declared first, freed last: the document's extension nodes refer to it.
  std::unique_ptr<cmark_parser, FreeParser> parser_;
  std::unique_ptr<cmark_node, FreeNode> document_;
};

} // namespace velmora
