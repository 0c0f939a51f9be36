/*
 * Checks which commands the palette's catalog offers for a given context, without an editor or a
 * window. Each test builds a few blocks, wraps them in a context naming the target, selection and
 * scope, and asks for the items of one page or for the whole catalog. Items are then compared by
 * title, where the wording or a count matters, or by command kind, where only being offered
 * matters. Changing one field of the context between two calls shows which condition adds or
 * withdraws an entry.
 */
#include "Velmora/pickers/EditorCommandCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

using EditorCommandCatalog::catalogItems;
using EditorCommandCatalog::items;
using K = PaletteCommand::Kind;

Block made(const QString& id, BlockKind kind, const QString& text = {}, std::int64_t indent = 0) {
  return Block::make(id, kind, text, {}, false, indent);
}

// A table's content sits in its cells, as rows of columns, and its text stays empty.
Block table(const QString& id, std::vector<std::vector<QString>> cells) {
  Block block = made(id, BlockKind::table);
  block.cells = std::move(cells);
  return block;
}

PaletteContext contextOf(const std::vector<Block>& blocks, QString target, std::vector<QString> selection,
                         std::vector<QString> scope = {}) {
  PaletteContext context;
  context.blockID = std::move(target);
  context.selectionIDs = selection;
  // Without a scope of its own, the context covers just the selected blocks. A wider scope stands
  // for a selected parent together with its nested children.
  context.scopeIDs = scope.empty() ? selection : scope;
  context.blocks = blocks;
  // Set by default so that moving is not withheld for lack of a destination; the test of that
  // condition clears it.
  context.hasOtherThought = true;
  // Supplied as a function, so the list is produced only when it is called.
  context.destinations = [] {
    return std::vector<PaletteDestination>{{"t1", "Groceries"}, {"t2", "Untitled thought"}};
  };
  return context;
}

std::vector<QString> titles(const std::vector<PaletteItem>& list) {
  std::vector<QString> result;
  for (const PaletteItem& entry : list) result.push_back(entry.title);
  return result;
}

bool offers(const std::vector<PaletteItem>& list, K kind) {
  return std::ranges::any_of(list, [kind](const PaletteItem& entry) { return entry.command.kind == kind; });
}

TEST(EditorCommandCatalog, KindsFollowTheSelection) {
  const std::vector<Block> blocks = {made("empty", BlockKind::paragraph), made("text", BlockKind::paragraph, "Hello"),
                                     made("rule", BlockKind::divider), made("h1", BlockKind::heading1, "A"),
                                     made("h2", BlockKind::heading2, "B")};
  // The number of kinds depends on the whole selection: 21 for a lone block without text, 11 once
  // there is text to keep, and none when a divider is selected along with other blocks. Where no
  // kinds are listed, the action leading to them must be missing too.
  const struct {
    const char* what;
    QString target;
    std::vector<QString> selection;
    std::size_t kinds;
    std::optional<QString> checked;
    bool turnInto;
  } cases[] = {
      {"an empty paragraph", "empty", {"empty"}, 21, "Text", true},
      {"a paragraph with text", "text", {"text"}, 11, "Text", true},
      {"a lone divider", "rule", {"rule"}, 21, "Divider", true},
      {"a divider among others", "rule", {"rule", "text"}, 0, std::nullopt, false},
      {"two headings", "h1", {"h1", "h2"}, 11, std::nullopt, true},
  };
  for (const auto& c : cases) {
    const PaletteContext context = contextOf(blocks, c.target, c.selection);
    const std::vector<PaletteItem> kinds = items(context, PalettePage::types);
    EXPECT_EQ(kinds.size(), c.kinds) << c.what;
    // Stays empty when no entry carries the checkmark, as with two headings of different levels,
    // where no single kind describes the selection.
    std::optional<QString> checked;
    for (const PaletteItem& entry : kinds)
      if (entry.accessory == QStringLiteral("checkmark")) checked = entry.title;
    EXPECT_EQ(checked, c.checked) << c.what;
    EXPECT_EQ(offers(items(context, PalettePage::actions), K::turnInto), c.turnInto) << c.what;
  }
}

TEST(EditorCommandCatalog, FormattingOnlyForTextAndTables) {
  const std::vector<Block> blocks = {made("p", BlockKind::paragraph, "Hello"), made("code", BlockKind::code, "x"),
                                     table("grid", {{"a", "b"}}), made("image", BlockKind::image),
                                     made("rule", BlockKind::divider)};
  // One unsuitable block withdraws formatting from the whole selection: a paragraph alone has it,
  // the same paragraph with a code block does not. A table counts as text here.
  const struct {
    std::vector<QString> selection;
    bool formatting;
  } cases[] = {
      {{"p"}, true},          {{"p", "grid"}, true},   {{"code"}, false},
      {{"p", "code"}, false}, {{"p", "image"}, false}, {{"p", "rule"}, false},
  };
  for (const auto& c : cases) {
    const std::vector<PaletteItem> all = catalogItems(contextOf(blocks, c.selection.front(), c.selection));
    EXPECT_EQ(offers(all, K::format), c.formatting) << c.selection.size();
    EXPECT_EQ(offers(all, K::color), c.formatting);
  }
  // The link entry needs a link target.
  PaletteContext context = contextOf(blocks, "p", {"p"});
  const auto hasLink = [](const std::vector<PaletteItem>& list) {
    return std::ranges::any_of(list,
                               [](const PaletteItem& e) { return e.title == QStringLiteral("Add or edit link…"); });
  };
  EXPECT_FALSE(hasLink(catalogItems(context)));
  // The only change between the two checks, so the link entry depends on this flag alone.
  context.hasLinkTarget = true;
  EXPECT_TRUE(hasLink(catalogItems(context)));
  // Colours: a default and no highlight, then text and highlight per colour.
  const std::vector<PaletteItem> all = catalogItems(context);
  // The first two entries are the default colour and no highlight. The other 16 are 8 colours,
  // each offered once for text and once for highlight.
  EXPECT_EQ(std::ranges::count_if(
                all, [](const PaletteItem& e) { return e.command.kind == K::color || e.command.kind == K::highlight; }),
            18);
}

TEST(EditorCommandCatalog, ActionsReadTheBlockAndTheCounts) {
  const std::vector<Block> blocks = {
      made("code", BlockKind::code, "x"),
      table("grid", {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}}),
      table("tiny", {{""}}),
      made("image", BlockKind::image),
      made("parent", BlockKind::bullet, "Parent"),
      made("child1", BlockKind::bullet, "One", 1),
      made("child2", BlockKind::bullet, "Two", 1),
      made("todo", BlockKind::todo, "Call"),
  };
  // Row and column count from 0, as in the context, while the titles read back count from 1.
  const auto actionTitles = [&](QString target, std::vector<QString> selection, std::vector<QString> scope = {},
                                qsizetype row = 0, qsizetype column = 0) {
    PaletteContext context = contextOf(blocks, target, selection, scope);
    context.tableRow = row;
    context.tableColumn = column;
    return titles(items(context, PalettePage::actions));
  };
  const auto has = [](const std::vector<QString>& list, const QString& title) {
    return std::ranges::find(list, title) != list.end();
  };
  const std::vector<QString> code = actionTitles("code", {"code"});
  EXPECT_TRUE(has(code, "Continue below code"));
  EXPECT_TRUE(has(code, "Code language…"));
  const std::vector<QString> image = actionTitles("image", {"image"});
  EXPECT_TRUE(has(image, "Edit image…"));
  // This image block was made with no file or link, so there is nothing to open, though it can
  // still be edited.
  EXPECT_FALSE(has(image, "Open file or link"));
  // Row 1 and column 2 are the second row and the third column, hence "Delete row 2" and "Delete
  // column 3".
  const std::vector<QString> grid = actionTitles("grid", {"grid"}, {}, 1, 2);
  EXPECT_TRUE(has(grid, "Delete row 2"));
  EXPECT_TRUE(has(grid, "Delete column 3"));
  const std::vector<QString> tiny = actionTitles("tiny", {"tiny"});
  EXPECT_TRUE(has(tiny, "Add row"));
  EXPECT_TRUE(has(tiny, "Add column"));
  // With a single row and a single column, deleting either would leave no table, so only adding is
  // offered.
  EXPECT_FALSE(std::ranges::any_of(tiny, [](const QString& t) { return t.startsWith("Delete"); }));
  // An empty table offers neither exploring nor moving elsewhere.
  EXPECT_FALSE(has(tiny, "Explore connections"));
  EXPECT_FALSE(has(tiny, "Move to another thought…"));
  // Only the parent is selected, but the titles count the scope: the parent and two children make
  // 3 blocks.
  const std::vector<QString> nested = actionTitles("parent", {"parent"}, {"parent", "child1", "child2"});
  EXPECT_TRUE(has(nested, "Duplicate 3 blocks"));
  EXPECT_TRUE(has(nested, "Move 3 blocks to Trash…"));
  const std::vector<QString> todo = actionTitles("todo", {"todo"});
  EXPECT_TRUE(has(todo, "Plan task…"));
  EXPECT_TRUE(has(todo, "Mark complete"));
  // A scope of one block is worded without a number.
  EXPECT_TRUE(has(todo, "Duplicate block"));
  EXPECT_TRUE(has(todo, "Move block to Trash…"));
}

TEST(EditorCommandCatalog, DestinationsAndTheOpeningPage) {
  const std::vector<Block> blocks = {made("empty", BlockKind::paragraph), made("text", BlockKind::paragraph, "Hi")};
  // A lone empty paragraph has nothing worth moving or exploring. Adding the paragraph with text
  // to the selection below brings moving back.
  PaletteContext alone = contextOf(blocks, "empty", {"empty"});
  EXPECT_FALSE(offers(items(alone, PalettePage::actions), K::move));
  EXPECT_FALSE(offers(items(alone, PalettePage::actions), K::connections));
  PaletteContext pair = contextOf(blocks, "empty", {"empty", "text"});
  EXPECT_TRUE(offers(items(pair, PalettePage::actions), K::move));
  // The selection stays the same, so losing the move entry is due to there being no other thought
  // to move to.
  pair.hasOtherThought = false;
  EXPECT_FALSE(offers(items(pair, PalettePage::actions), K::move));
  // The destinations page lists what the context's function returns, in the same order, even
  // though this context does not offer the move action.
  EXPECT_EQ(titles(items(alone, PalettePage::destinations)), (std::vector<QString>{"Groceries", "Untitled thought"}));

  using EditorCommandCatalog::openingPage;
  // Opening on the kinds takes all the conditions at once. Each check below changes one of them,
  // be it the selection, the flag, the requested page or the paragraph's text, and the requested
  // page is then kept.
  EXPECT_EQ(openingPage(alone, PalettePage::actions, true), PalettePage::types);
  EXPECT_EQ(openingPage(pair, PalettePage::actions, true), PalettePage::actions);
  EXPECT_EQ(openingPage(alone, PalettePage::actions, false), PalettePage::actions);
  EXPECT_EQ(openingPage(alone, PalettePage::commands, true), PalettePage::commands);
  EXPECT_EQ(openingPage(contextOf(blocks, "text", {"text"}), PalettePage::actions, true), PalettePage::actions);
}

} // namespace
} // namespace velmora
