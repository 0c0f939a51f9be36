#pragma once
// The block command palette's entries: its pages, each entry's command,
// title, symbol, search names and accessory, and when each is offered for
// the block the palette was opened on and the blocks it acts on. Computed
// from a snapshot the palette takes at opening (PaletteContext) and the
// editor's current blocks; pure functions, no widgets.

#include "core/model/Block.h"
#include "core/model/BlockKind.h"
#include "core/model/WritingColor.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

enum class PalettePage { actions, types, insert, destinations, commands };

enum class EditorFormattingCommand { bold, italic, underline, strike, code, link, clear };

struct PaletteCommand {
  enum class Kind {
    type,
    insert,
    format,
    color,
    highlight,
    destination,
    turnInto,
    insertBelow,
    duplicate,
    selectBlocks,
    continueCode,
    editElement,
    openElement,
    moveUp,
    moveDown,
    toggleCheck,
    planTask,
    addRow,
    addColumn,
    deleteRow,
    deleteColumn,
    connections,
    move,
    trash,
  };
  Kind kind = Kind::duplicate;
  // Only the payload of the command's own kind is set; the others keep
  // their defaults, so equality compares kind and payload.
  BlockKind blockKind = BlockKind::paragraph;
  EditorFormattingCommand format = EditorFormattingCommand::bold;
  std::optional<WritingColor> color;
  QString thought;

  static PaletteCommand plain(Kind kind) { return {kind}; }
  static PaletteCommand ofType(BlockKind kind) { return {Kind::type, kind}; }
  static PaletteCommand ofInsert(BlockKind kind) { return {Kind::insert, kind}; }
  static PaletteCommand ofFormat(EditorFormattingCommand f) { return {Kind::format, {}, f}; }
  static PaletteCommand ofColor(std::optional<WritingColor> c) { return {Kind::color, {}, {}, c}; }
  static PaletteCommand ofHighlight(std::optional<WritingColor> c) { return {Kind::highlight, {}, {}, c}; }
  static PaletteCommand ofDestination(QString id) { return {Kind::destination, {}, {}, {}, std::move(id)}; }

  friend bool operator==(const PaletteCommand&, const PaletteCommand&) = default;
};

struct PaletteItem {
  PaletteCommand command;
  QString title;
  QString symbol;
  QStringList aliases;
  // A symbol name ("chevron.right", "checkmark") or a key hint ("Ctrl+B").
  std::optional<QString> accessory;

  friend bool operator==(const PaletteItem&, const PaletteItem&) = default;
};

// A thought the blocks may move into: its id and the title its row shows.
struct PaletteDestination {
  QString id;
  QString title;
};

// What the palette captured at opening, and the editor's current blocks.
struct PaletteContext {
  QString blockID;
  std::vector<QString> selectionIDs;
  std::vector<QString> scopeIDs;
  std::span<const Block> blocks;
  qsizetype tableRow = 0;
  qsizetype tableColumn = 0;
  bool hasLinkTarget = false;
  bool canMoveUp = false;
  bool canMoveDown = false;
  // A live thought that does not hold the block exists.
  bool hasOtherThought = false;
  // The live thoughts without the block, most recently opened first; asked
  // only for the destinations page.
  std::function<std::vector<PaletteDestination>()> destinations;
  // Key hints for the formatting entries, by command ("Ctrl+B"); none
  // leaves the accessory out.
  std::function<std::optional<QString>(EditorFormattingCommand)> keyHint;
  std::function<std::optional<QString>(PaletteCommand::Kind)> actionKeyHint;
};

namespace EditorCommandCatalog {

// Bold, Italic, Underline, Strikethrough, Inline code, Add or edit link…,
// Clear formatting (accessories from the context's key hints).
std::vector<PaletteItem> formatting(const PaletteContext& context);

// The entries of one page in display order; empty when the target block is
// not among the blocks.
std::vector<PaletteItem> items(const PaletteContext& context, PalettePage page);
// Every command: the actions, the kinds not yet listed, and for text and
// simple tables the formatting and colours.
std::vector<PaletteItem> catalogItems(const PaletteContext& context);

// The page a palette opens on: an empty text block acted on alone opens on
// its kinds when the actions were asked for.
PalettePage openingPage(const PaletteContext& context, PalettePage requested, bool preferTypesForEmpty);

bool isBlank(const QString& text);

} // namespace EditorCommandCatalog

} // namespace velmora
