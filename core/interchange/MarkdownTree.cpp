/*
 * Parses Markdown bytes with cmark-gfm and answers questions about the nodes that result. The
 * parse sets up the extensions, feeds the text and keeps both parser and document alive; the root
 * is then handed out as a MarkdownNode, a pair of raw pointers from which navigation makes further
 * pairs. The parser pointer travels along because rendering a node as HTML needs the parser's
 * extension list. Nothing is cached, so each accessor asks cmark again.
 */
#include "core/interchange/MarkdownTree.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <cstring>

namespace velmora {

namespace {

// A null from cmark, its answer for a node without such a string, becomes a null QString, so
// callers need no check. The text is copied and may outlive the tree.
QString fromCmark(const char* text) {
  return text != nullptr ? QString::fromUtf8(text) : QString();
}

bool typeStringIs(cmark_node* node, const char* name) {
  const char* type = cmark_node_get_type_string(node);
  return type != nullptr && std::strcmp(type, name) == 0;
}

} // namespace

MarkdownNodeKind MarkdownNode::kind() const {
  // A null node gets a kind too, so the result of stepping past the last sibling can be asked
  // without a check.
  if (node_ == nullptr) return MarkdownNodeKind::other;
  switch (cmark_node_get_type(node_)) {
  case CMARK_NODE_DOCUMENT: return MarkdownNodeKind::document;
  case CMARK_NODE_BLOCK_QUOTE: return MarkdownNodeKind::blockQuote;
  case CMARK_NODE_LIST: return MarkdownNodeKind::list;
  case CMARK_NODE_ITEM: return MarkdownNodeKind::item;
  case CMARK_NODE_CODE_BLOCK: return MarkdownNodeKind::codeBlock;
  case CMARK_NODE_HTML_BLOCK: return MarkdownNodeKind::htmlBlock;
  case CMARK_NODE_PARAGRAPH: return MarkdownNodeKind::paragraph;
  case CMARK_NODE_HEADING: return MarkdownNodeKind::heading;
  case CMARK_NODE_THEMATIC_BREAK: return MarkdownNodeKind::thematicBreak;
  case CMARK_NODE_TEXT: return MarkdownNodeKind::text;
  case CMARK_NODE_SOFTBREAK: return MarkdownNodeKind::softBreak;
  case CMARK_NODE_LINEBREAK: return MarkdownNodeKind::lineBreak;
  case CMARK_NODE_CODE: return MarkdownNodeKind::code;
  case CMARK_NODE_HTML_INLINE: return MarkdownNodeKind::htmlInline;
  case CMARK_NODE_EMPH: return MarkdownNodeKind::emphasis;
  case CMARK_NODE_STRONG: return MarkdownNodeKind::strong;
  case CMARK_NODE_LINK: return MarkdownNodeKind::link;
  case CMARK_NODE_IMAGE: return MarkdownNodeKind::image;
  default: break;
  }
  // Extension nodes have types registered at run time; a task item keeps the
  // item type but reports its own name.
  if (typeStringIs(node_, "table")) return MarkdownNodeKind::table;
  // Header and body rows share one kind; a caller tells the header by its place as the table's
  // first row.
  if (typeStringIs(node_, "table_row") || typeStringIs(node_, "table_header")) return MarkdownNodeKind::tableRow;
  if (typeStringIs(node_, "table_cell")) return MarkdownNodeKind::tableCell;
  if (typeStringIs(node_, "strikethrough")) return MarkdownNodeKind::strikethrough;
  return MarkdownNodeKind::other;
}

// Navigating from a null node gives another null node, so a chain of steps ends in a node that
// tests false.
MarkdownNode MarkdownNode::firstChild() const {
  return MarkdownNode(node_ != nullptr ? cmark_node_first_child(node_) : nullptr, parser_);
}

MarkdownNode MarkdownNode::next() const {
  return MarkdownNode(node_ != nullptr ? cmark_node_next(node_) : nullptr, parser_);
}

MarkdownNode MarkdownNode::parent() const {
  return MarkdownNode(node_ != nullptr ? cmark_node_parent(node_) : nullptr, parser_);
}

std::vector<MarkdownNode> MarkdownNode::children() const {
  std::vector<MarkdownNode> nodes;
  for (MarkdownNode child = firstChild(); child; child = child.next()) nodes.push_back(child);
  return nodes;
}

int MarkdownNode::startLine() const {
  return cmark_node_get_start_line(node_);
}
int MarkdownNode::endLine() const {
  return cmark_node_get_end_line(node_);
}
int MarkdownNode::startColumn() const {
  return cmark_node_get_start_column(node_);
}
int MarkdownNode::headingLevel() const {
  return cmark_node_get_heading_level(node_);
}
bool MarkdownNode::isOrderedList() const {
  return cmark_node_get_list_type(node_) == CMARK_ORDERED_LIST;
}
// An ordered list may itself start at 0, so ask isOrderedList rather than reading a meaning into
// 0.
int MarkdownNode::listStart() const {
  return cmark_node_get_list_start(node_);
}

// kind() reports a task item as a plain item, so a reader of lists has to ask here as well to find
// the checkbox.
MarkdownTask MarkdownNode::task() const {
  if (node_ == nullptr || !typeStringIs(node_, "tasklist")) return MarkdownTask::none;
  return cmark_gfm_extensions_get_tasklist_item_checked(node_) ? MarkdownTask::checked : MarkdownTask::unchecked;
}

QString MarkdownNode::literal() const {
  return fromCmark(cmark_node_get_literal(node_));
}

// Cuts at the first space: "cpp title=x" gives "cpp", and a lone "cpp" is taken whole. An empty
// info string gives nothing rather than an empty language.
std::optional<QString> MarkdownNode::codeLanguage() const {
  const QString info = fromCmark(cmark_node_get_fence_info(node_));
  const qsizetype end = info.indexOf(u' ');
  const QString word = end < 0 ? info : info.first(end);
  if (word.isEmpty()) return std::nullopt;
  return word;
}

QString MarkdownNode::url() const {
  return fromCmark(cmark_node_get_url(node_));
}

int MarkdownNode::tableColumns() const {
  return cmark_gfm_extensions_get_table_columns(node_);
}

QString MarkdownNode::html() const {
  // Without the unsafe option cmark would put a placeholder comment in place of raw HTML.
  char* rendered =
      cmark_render_html(node_, CMARK_OPT_UNSAFE | CMARK_OPT_HARDBREAKS, cmark_parser_get_syntax_extensions(parser_));
  QString html = fromCmark(rendered);
  // The buffer belongs to the caller and comes from cmark's default malloc allocator; it is freed
  // only after fromCmark has copied it.
  std::free(rendered);
  // Breaks come out as "<br />\n"; the line feed would read as a space.
  html.replace(QStringLiteral("<br />\n"), QStringLiteral("<br />"));
  return html;
}

void MarkdownTree::FreeParser::operator()(cmark_parser* parser) const {
  cmark_parser_free(parser);
}
// Frees the whole tree below the node too, which leaves every MarkdownNode made from it dangling.
void MarkdownTree::FreeNode::operator()(cmark_node* node) const {
  cmark_node_free(node);
}

MarkdownTree MarkdownTree::parse(QByteArrayView utf8) {
  // Registration fills a process-wide list once; a local static makes the
  // first call safe from several threads.
  static const bool registered = (cmark_gfm_core_extensions_ensure_registered(), true);
  (void)registered;
  MarkdownTree tree;
  tree.parser_.reset(cmark_parser_new(CMARK_OPT_SOURCEPOS));
  // Extensions must be registered before they are looked up and attached before text is fed, since
  // they take part in the parsing. A name that is not found is skipped, and its syntax then stays
  // ordinary text.
  for (const char* name : {"table", "strikethrough", "tasklist"})
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
      cmark_parser_attach_syntax_extension(tree.parser_.get(), extension);
  cmark_parser_feed(tree.parser_.get(), utf8.data(), static_cast<size_t>(utf8.size()));
  tree.document_.reset(cmark_parser_finish(tree.parser_.get()));
  return tree;
}

} // namespace velmora
