/*
 * Builds the entries of each page of the editor's command palette from a PaletteContext, keeping
 * no state between calls. items() looks up the target block by blockID and hands over to the
 * builder for the page; catalogItems() joins the actions, types, formatting and colors into one
 * list. Two sets of ids steer the choice: scopeIDs, resolved to blocks by scoped(), decide counts
 * and allowed kinds, while selectionIDs decide whether entries for a single block appear.
 * openingPage() chooses which page to show first.
 */
#include "Velmora/pickers/EditorCommandCatalog.h"

#include "Velmora/pickers/SlashCommandSelection.h"

#include "core/foundation/RawStrings.h"

#include <QSet>

#include <algorithm>

namespace velmora::EditorCommandCatalog {

namespace {

using K = PaletteCommand::Kind;

// The pointer leads into the context's own blocks, so it is good only as long as they are. An
// unknown id gives null.
const Block* findBlock(std::span<const Block> blocks, const QString& id) {
  const auto found = std::ranges::find(blocks, id, &Block::id);
  return found == blocks.end() ? nullptr : &*found;
}

std::vector<const Block*> scoped(const PaletteContext& context) {
  const QSet<QString> scope(context.scopeIDs.begin(), context.scopeIDs.end());
  std::vector<const Block*> blocks;
  // The result follows the order of the blocks, not of the ids, and an id without a block is
  // dropped. The list can thus be shorter than scopeIDs, which types() checks for.
  for (const Block& block : context.blocks)
    if (scope.contains(block.id)) blocks.push_back(&block);
  return blocks;
}

// A simple table has content when a cell is not blank; any other block
// when its text is not.
bool hasContent(const Block& block) {
  if (block.kind == BlockKind::table)
    return std::ranges::any_of(block.cells, [](const std::vector<QString>& row) {
      return std::ranges::any_of(row, [](const QString& cell) { return !isBlank(cell); });
    });
  return !isBlank(block.text);
}

QString countedTitle(const QString& one, const QString& before, qsizetype count, const QString& after) {
  // With a count of 3 this gives "Duplicate 3 blocks"; below 2 it gives the singular title.
  return count >= 2 ? before + QString::number(count) + after : one;
}

PaletteItem item(PaletteCommand command, QString title, QString symbol, QStringList aliases = {},
                 std::optional<QString> accessory = std::nullopt) {
  return {std::move(command), std::move(title), std::move(symbol), std::move(aliases), std::move(accessory)};
}

std::optional<QString> hint(const PaletteContext& context, K kind) {
  // The context may come without a hint callback; the entry then has no accessory.
  return context.actionKeyHint ? context.actionKeyHint(kind) : std::nullopt;
}

std::vector<PaletteItem> actions(const PaletteContext& context, const Block& target) {
  const std::vector<const Block*> scope = scoped(context);
  const qsizetype count = static_cast<qsizetype>(context.scopeIDs.size());
  // `count` comes from the scope and goes into the titles; `one` comes from the selection and
  // admits entries that act on the target alone. The two sets are separate, so neither value can
  // stand in for the other.
  const bool one = context.selectionIDs.size() == 1;
  const BlockKind kind = target.kind;
  std::vector<PaletteItem> list;
  // all_of is true for an empty range, so without the first test a scope with no blocks would
  // offer "Turn into…".
  const bool allText = !scope.empty() && std::ranges::all_of(scope, [](const Block* b) { return isText(b->kind); });
  // Both sizes are tested so that the single id in the scope is also known to have been found.
  const bool loneDivider = count == 1 && scope.size() == 1 && scope.front()->kind == BlockKind::divider;
  if (allText || loneDivider)
    list.push_back(item(PaletteCommand::plain(K::turnInto), "Turn into…", "textformat",
                        {"type", "format", "heading", "list"}, QStringLiteral("chevron.right")));
  list.push_back(
      item(PaletteCommand::plain(K::insertBelow), "Insert below…", "plus", {}, QStringLiteral("chevron.right")));
  list.push_back(item(PaletteCommand::plain(K::duplicate),
                      countedTitle("Duplicate block", "Duplicate ", count, " blocks"), "plus.square.on.square",
                      {"copy blocks", "clone"}, hint(context, K::duplicate)));
  list.push_back(item(PaletteCommand::plain(K::selectBlocks), "Select blocks", "selection.pin.in.out",
                      {"block selection"}, hint(context, K::selectBlocks)));
  if (one && kind == BlockKind::code)
    list.push_back(item(PaletteCommand::plain(K::continueCode), "Continue below code", "arrow.down.to.line",
                        {"exit code", "command return"}, hint(context, K::continueCode)));
  // These kinds hold an element that is edited on its own; opening it is offered only when the
  // block carries media.
  if (one && (kind == BlockKind::code || isEmbedded(kind))) {
    const QString title =
        kind == BlockKind::code ? QStringLiteral("Code language…") : "Edit " + label(kind).toLower() + "…";
    list.push_back(item(PaletteCommand::plain(K::editElement), title, "slider.horizontal.3"));
    if (target.media)
      list.push_back(item(PaletteCommand::plain(K::openElement), "Open file or link", "arrow.up.right.square"));
  }
  if (context.canMoveUp) list.push_back(item(PaletteCommand::plain(K::moveUp), "Move up", "arrow.up"));
  if (context.canMoveDown) list.push_back(item(PaletteCommand::plain(K::moveDown), "Move down", "arrow.down"));
  if (one && kind == BlockKind::table) {
    list.push_back(item(PaletteCommand::plain(K::addRow), "Add row", "rectangle.split.1x2"));
    list.push_back(item(PaletteCommand::plain(K::addColumn), "Add column", "rectangle.split.2x1"));
    // Offered from two rows up, so a table keeps at least one. tableRow counts from 0 and the
    // title from 1: row 0 reads "Delete row 1".
    if (target.cells.size() >= 2)
      list.push_back(item(PaletteCommand::plain(K::deleteRow), "Delete row " + QString::number(context.tableRow + 1),
                          "minus.rectangle", {"remove row"}));
    // Rows may differ in length, so the longest one decides: rows of 1 and 3 cells still offer to
    // delete a column.
    std::size_t widest = 0;
    for (const std::vector<QString>& row : target.cells) widest = std::max(widest, row.size());
    if (widest > 1)
      list.push_back(item(PaletteCommand::plain(K::deleteColumn),
                          "Delete column " + QString::number(context.tableColumn + 1), "minus.rectangle",
                          {"remove column"}));
  }
  if (one && kind == BlockKind::todo) {
    list.push_back(item(PaletteCommand::plain(K::planTask), "Plan task…", "calendar",
                        {"schedule", "due", "deadline", "reminder"}));
    list.push_back(item(PaletteCommand::plain(K::toggleCheck), target.checked ? "Mark incomplete" : "Mark complete",
                        "checkmark.circle"));
  }
  const bool content = hasContent(target);
  if (one && content)
    list.push_back(
        item(PaletteCommand::plain(K::connections), "Explore connections", "point.3.connected.trianglepath.dotted"));
  // A blank block on its own is not offered for moving, but a selection of several is, even when
  // the target among them is blank. Either way there must be another thought to move to.
  if ((content || context.selectionIDs.size() > 1) && context.hasOtherThought)
    list.push_back(item(PaletteCommand::plain(K::move), "Move to another thought…", "arrow.right.doc.on.clipboard", {},
                        QStringLiteral("chevron.right")));
  list.push_back(
      item(PaletteCommand::plain(K::trash),
           count == 1 ? QStringLiteral("Move block to Trash…") : "Move " + QString::number(count) + " blocks to Trash…",
           "trash", {"delete", "remove"}));
  return list;
}

std::vector<PaletteItem> types(const PaletteContext& context) {
  const std::vector<const Block*> scope = scoped(context);
  // Every id in the scope must have its block. If one is missing the page is empty, since the
  // kinds could not be checked for all of them.
  if (scope.size() != context.scopeIDs.size() || scope.empty()) return {};
  bool allKinds = false;
  if (scope.size() > 1) {
    // A single block may be text or a divider, but in a group one block that is not text, a
    // divider included, empties the page.
    if (!std::ranges::all_of(scope, [](const Block* b) { return isText(b->kind); })) return {};
  } else {
    const Block& only = *scope.front();
    if (!isText(only.kind) && only.kind != BlockKind::divider) return {};
    // Only a lone block with blank text is offered every kind. A paragraph with writing in it,
    // like a group of blocks, is offered just the text kinds.
    allKinds = isBlank(only.text);
  }
  std::vector<PaletteItem> list;
  for (const BlockKind kind : SlashCommandSelection::allKinds()) {
    if (!allKinds && !isText(kind)) continue;
    // The scope is not empty here, so this cannot be true by default. Two blocks of the same kind
    // put the checkmark on it; two of different kinds leave every entry unmarked.
    const bool current = std::ranges::all_of(scope, [kind](const Block* b) { return b->kind == kind; });
    list.push_back(item(PaletteCommand::ofType(kind), label(kind), symbol(kind), SlashCommandSelection::aliases(kind),
                        current ? std::optional<QString>(QStringLiteral("checkmark")) : std::nullopt));
  }
  return list;
}

std::vector<PaletteItem> insertions() {
  std::vector<PaletteItem> list;
  // The same kinds, labels and aliases as in types(), but as insert commands. The target keeps its
  // own kind, so nothing is filtered out.
  for (const BlockKind kind : SlashCommandSelection::allKinds())
    list.push_back(
        item(PaletteCommand::ofInsert(kind), label(kind), symbol(kind), SlashCommandSelection::aliases(kind)));
  return list;
}

std::vector<PaletteItem> destinations(const PaletteContext& context) {
  std::vector<PaletteItem> list;
  // Without a callback to list the other thoughts, the page is empty.
  if (!context.destinations) return list;
  for (PaletteDestination& destination : context.destinations())
    list.push_back(item(PaletteCommand::ofDestination(destination.id), std::move(destination.title), "doc.text"));
  return list;
}

} // namespace

bool isBlank(const QString& text) {
  // Text made only of spaces, tabs or line breaks counts as blank.
  return text.trimmed().isEmpty();
}

std::vector<PaletteItem> formatting(const PaletteContext& context) {
  using F = EditorFormattingCommand;
  // Without a keyHint callback the entries appear with no key shown. Clear formatting has none in
  // either case.
  const auto key = [&](F f) { return context.keyHint ? context.keyHint(f) : std::nullopt; };
  return {
      item(PaletteCommand::ofFormat(F::bold), "Bold", "bold", {"strong"}, key(F::bold)),
      item(PaletteCommand::ofFormat(F::italic), "Italic", "italic", {"emphasis"}, key(F::italic)),
      item(PaletteCommand::ofFormat(F::underline), "Underline", "underline", {}, key(F::underline)),
      item(PaletteCommand::ofFormat(F::strike), "Strikethrough", "strikethrough", {"strike", "cross out"},
           key(F::strike)),
      item(PaletteCommand::ofFormat(F::code), "Inline code", "curlybraces", {"monospace"}, key(F::code)),
      item(PaletteCommand::ofFormat(F::link), "Add or edit link…", "link", {"url", "hyperlink"}, key(F::link)),
      item(PaletteCommand::ofFormat(F::clear), "Clear formatting", "textformat", {"remove styles", "plain"}),
  };
}

std::vector<PaletteItem> items(const PaletteContext& context, PalettePage page) {
  const Block* target = findBlock(context.blocks, context.blockID);
  // No page has entries without its target, not even the insert page, whose list does not depend
  // on it.
  if (!target) return {};
  switch (page) {
  case PalettePage::actions: return actions(context, *target);
  case PalettePage::types: return types(context);
  case PalettePage::insert: return insertions();
  case PalettePage::destinations: return destinations(context);
  case PalettePage::commands: return catalogItems(context);
  }
  return {};
}

std::vector<PaletteItem> catalogItems(const PaletteContext& context) {
  const Block* target = findBlock(context.blocks, context.blockID);
  if (!target) return {};
  std::vector<PaletteItem> list = actions(context, *target);
  for (PaletteItem& entry : types(context))
    if (std::ranges::none_of(list, [&](const PaletteItem& listed) { return listed.command == entry.command; }))
      list.push_back(std::move(entry));
  const std::vector<const Block*> scope = scoped(context);
  // Formatting and colors need every block in the scope to be a table or text other than code. One
  // code block or divider among ten paragraphs ends the list here, with the actions and types
  // already gathered.
  if (scope.empty() || std::ranges::any_of(scope, [](const Block* b) {
        return b->kind == BlockKind::code || (!isText(b->kind) && b->kind != BlockKind::table);
      }))
    return list;
  for (PaletteItem& entry : formatting(context))
    if (entry.command.format != EditorFormattingCommand::link || context.hasLinkTarget)
      list.push_back(std::move(entry));
  // An empty color is the command that takes the color away, so the two resets stand ahead of the
  // named colors.
  list.push_back(item(PaletteCommand::ofColor(std::nullopt), "Default text color", "textformat", {"reset color"}));
  list.push_back(item(PaletteCommand::ofHighlight(std::nullopt), "No highlight", "highlighter", {"remove highlight"}));
  for (const WritingColor color : allCases<WritingColor>()) {
    const QString name = label(color);
    list.push_back(item(PaletteCommand::ofColor(color), name + " text", "textformat", {name + " color"}));
    list.push_back(
        item(PaletteCommand::ofHighlight(color), name + " highlight", "highlighter", {name + " background"}));
  }
  return list;
}

PalettePage openingPage(const PaletteContext& context, PalettePage requested, bool preferTypesForEmpty) {
  const Block* target = findBlock(context.blocks, context.blockID);
  // The preference replaces only a request for the actions page. A request for any other page
  // stands, and so does every request when the target is not found.
  if (!target || !preferTypesForEmpty || requested != PalettePage::actions) return requested;
  // An empty paragraph selected alone opens on the types. With two blocks selected, or with text
  // in the target, the actions page opens.
  if (isText(target->kind) && isBlank(target->text))
    return context.selectionIDs.size() == 1 ? PalettePage::types : PalettePage::actions;
  return PalettePage::actions;
}

} // namespace velmora::EditorCommandCatalog
