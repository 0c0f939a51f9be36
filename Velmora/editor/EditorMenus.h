#pragma once
// The editor's menus: which editing commands the main menu and the context
// menu may offer while the text view has the keyboard, the context menu
// itself (our own: editing items, "Copy as Markdown", "Paste as Plain
// Text", link items and "Block actions…"), and the commands that open the
// block command palette on one of its pages.
//
// Validation (canPerform):
// - cut: editable with a selection; copy and "Copy as Markdown": a
//   selection; paste: editable and the clipboard offers something the paste
//   reads; "Paste as Plain Text": editable and the clipboard holds text;
// - "Editor Commands…", "Duplicate Blocks", "Select Blocks": editable, an
//   editor that edits no task's wording, and a block at the caret;
// - the formatting commands (bold to clearing): editable, and the selection
//   touches no code block (the caret stands in none);
// - "Add or Edit Link…": block controls editable and no code; with an empty
//   selection and no link recorded from the context menu, only on a link;
// - "Show Link Titles": block controls editable and the range (the
//   selection, or the context menu's link when nothing is selected) holds a
//   whole plain link (no chip, no line break in it);
// - "Turn Into…": a block at the caret for which the palette's types page
//   offers something.
//
// The context menu records the block and the link under the pointer; the
// link stays recorded until the next press. GUI thread only.

#include "Velmora/editor/EditorNeighbours.h"
#include "Velmora/store/EditorCommandTarget.h"

#include <QPoint>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace velmora {

class BlockTextView;

// What a context-menu item does; held in its action's data.
enum class EditorMenuAction {
  cut,
  copy,
  copyAsMarkdown,
  paste,
  pasteAsPlainText,
  selectAll,
  addLink,
  openLink,
  editLink,
  copyLink,
  showURL,
  showLinkTitle,
  showLinkTitles,
  removeLink,
  blockActions,
};

class EditorMenus {
public:
  explicit EditorMenus(BlockTextView& view);

  bool canPerform(EditorCommand command) const;
  void perform(EditorCommand command);

  // The context menu for a point of the viewport; its items act on this view.
  std::unique_ptr<QMenu> contextMenu(QPoint point);
  const std::optional<QString>& contextBlockID() const { return contextBlockID_; }

  // Separators neither start nor end the menu nor follow each other.
  static void trimTextContextMenu(QMenu& menu);
  // Records the link under the point and adds the link items.
  void addLinkMenuItems(QMenu& menu, QPoint point);

  // The block command palette: the caret's block on its types page (the
  // menu's "Turn Into…"), a gutter block's actions and insertion pages, the
  // context menu's block on its actions page.
  void showTypeMenu();
  void showHandleMenu(const QString& controlBlockID);
  void showInsertionMenu(const QString& controlBlockID);
  void showContextBlockActions();

  // The whole plain links inside a range: no chip, no line break.
  std::vector<TextRange> compactLinkRanges(TextRange range) const;

private:
  bool touchesCode() const;
  bool canUse(EditorMenuAction action) const;
  void run(EditorMenuAction action);
  std::optional<TextRange> linkTitleRange() const;
  bool canOpenPalette() const;

  BlockTextView& view_;
  std::optional<QString> contextBlockID_;
};

} // namespace velmora
