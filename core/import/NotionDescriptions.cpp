/*
 * Judges whether a page's description paragraph holds anything to read, and removes or reports the
 * ones that do not. emptyDescription does the judging for the other two functions.
 * removeEmptyDescriptions changes a tree that its caller goes on using, while
 * hasLeadingEmptyDescription parses the page into a tree of its own, strips that and drops it, so
 * nothing outside sees the removals.
 */
#include "core/import/NotionDescriptions.h"

#include "core/foundation/TextTrim.h"

namespace velmora::NotionImportRepair {

namespace {

// Decoded before the test, because white space such as U+00A0 takes more than one byte in UTF-8.
bool blank(const std::string& data) {
  return isBlank(HtmlEditTree::decode(QByteArrayView(data.data(), static_cast<qsizetype>(data.size()))));
}

// The first child that counts as content: an element, or text that is not
// only white space.
const HtmlEditNode* firstContent(const HtmlEditNode* node) {
  // Null is accepted so that the result of tree.body() can be passed in unchecked.
  if (node == nullptr) return nullptr;
  for (const HtmlEditNode* child = node->firstChild; child != nullptr; child = child->next) {
    if (child->isElement()) return child;
    if (child->type == HtmlEditNode::Type::text && !blank(child->data)) return child;
  }
  return nullptr;
}

} // namespace

bool emptyDescription(const HtmlEditNode& root) {
  // Explicit stack: a description may nest as deep as the tree allows.
  std::vector<const HtmlEditNode*> pending{&root};
  while (!pending.empty()) {
    const HtmlEditNode* node = pending.back();
    pending.pop_back();
    switch (node->type) {
    case HtmlEditNode::Type::text:
      if (!blank(node->data)) return false;
      break;
    case HtmlEditNode::Type::comment: break;
    case HtmlEditNode::Type::document: return false;
    case HtmlEditNode::Type::element:
      if (node->tag != "p" && node->tag != "br" && node->tag != "span") return false;
      if (node->hasAttribute("href") || node->hasAttribute("src")) return false;
      // Pushed last to first, so the stack gives them back in document order and the walk ends at
      // the earliest content.
      for (const HtmlEditNode* child = node->lastChild; child != nullptr; child = child->previous)
        pending.push_back(child);
      break;
    }
  }
  return true;
}

void removeEmptyDescriptions(HtmlEditTree& tree) {
  static const HtmlSelector descriptions = HtmlSelector::of("article > header > p.page-description");
  // The list is made before the first removal, so a paragraph that went away with an ancestor is
  // passed over.
  for (HtmlEditNode* paragraph : tree.select(descriptions))
    if (tree.isAttached(paragraph) && emptyDescription(*paragraph)) HtmlEditTree::remove(paragraph);
}

std::expected<bool, NotionImportError> hasLeadingEmptyDescription(QByteArrayView utf8) {
  auto parsed = HtmlEditTree::parse(utf8);
  if (!parsed) return std::unexpected(parsed.error());
  HtmlEditTree& tree = *parsed;
  static const HtmlSelector decoration =
      HtmlSelector::of(".page-title, .page-cover-image, .page-icon, .page-header-icon, .property-icon, .user-icon, "
                       ".icon, script, style");
  // Has to come before the search: a title or icon standing ahead of the description would
  // otherwise be the first content.
  for (HtmlEditNode* node : tree.select(decoration)) HtmlEditTree::remove(node);

  const HtmlEditNode* article = firstContent(tree.body());
  if (article == nullptr || !article->is("article")) return false;
  const HtmlEditNode* header = firstContent(article);
  if (header == nullptr || !header->is("header")) return false;
  const HtmlEditNode* paragraph = firstContent(header);
  if (paragraph == nullptr || !paragraph->is("p") || !paragraph->hasClass("page-description")) return false;
  return emptyDescription(*paragraph);
}

} // namespace velmora::NotionImportRepair
