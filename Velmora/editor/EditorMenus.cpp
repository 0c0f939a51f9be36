/*
 * Decides which editing commands and context-menu items are available, builds the context menu,
 * and passes a chosen item on to the view's clipboard, input or neighbours. Editor commands go
 * through perform, which asks canPerform first; menu items go through run, which forwards many of
 * them to perform and handles opening, copying and removing links itself. contextMenu records the
 * block and the link under the pointer before it enables items, because canUse, linkTitleRange and
 * run read those records. The palette methods open a page through the owner's neighbours and open
 * nothing while the view has no owner.
 */
#include "Velmora/editor/EditorMenus.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/clipboard/EditorClipboard.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/LinkTargets.h"

#include "core/interchange/ClipboardBlocks.h"

#include "Velmora/editor/clipboard/OtherProgramsClipboard.h"
#include <QAbstractTextDocumentLayout>
#include <QAction>

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

namespace velmora {

namespace read = EditorValueReading;

namespace {

using A = EditorMenuAction;

// The returned object belongs to the clipboard, so it is read at once and not kept; callers test
// it for null before asking for formats.
const QMimeData* clipboardOffer() {
  return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

bool isMenuLineBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

// The action is stored as an int in the item's data, which is where actionOf finds it again; the
// menu is the item's parent and deletes it.
QAction* addMenuAction(QMenu& menu, const QString& title, EditorMenuAction action) {
  QAction* item = new QAction(title, &menu);
  item->setData(static_cast<int>(action));
  menu.addAction(item);
  return item;
}

// Separators and items without data give no action, so callers skip them instead of reading the
// missing number as 0, which would be cut. The cast relies on data holding a value of
// EditorMenuAction, as every item made here does.
std::optional<EditorMenuAction> actionOf(const QAction* item) {
  if (item->isSeparator() || !item->data().isValid()) return std::nullopt;
  return static_cast<EditorMenuAction>(item->data().toInt());
}

} // namespace

EditorMenus::EditorMenus(BlockTextView& view) : view_(view) {}

// An empty selection has no runs to look at, so the caret's case is answered by selectedCode
// instead. For a selection the block kinds are walked run by run, and the walk ends at the first
// code block, which leaves the result true.
bool EditorMenus::touchesCode() const {
  const TextRange selected = view_.selectedTextRange();
  const DocumentEditorText& text = view_.editorText();
  if (selected.isEmpty()) return view_.input().tablesAndCode().selectedCode().has_value();
  bool code = false;
  // The range is cut off at the end of the text: a selection from 5 to 12 in a text of length 10
  // is walked as 5 units from position 5.
  text.forEachRun(EditorKey::blockKind,
                  {selected.location, std::min(selected.end(), text.length()) - selected.location},
                  [&](const QVariant& value, TextRange) {
                    code = value.toString() == u"code";
                    return !code;
                  });
  return code;
}

std::vector<TextRange> EditorMenus::compactLinkRanges(TextRange range) const {
  std::vector<TextRange> links;
  const DocumentEditorText& text = view_.editorText();
  if (range.isEmpty() || range.location < 0 || range.end() > text.length()) return links;
  // The callback answers true even for runs it rejects, so that one unsuitable link doesn't hide
  // the ones after it.
  text.forEachRun(EditorKey::link, range, [&](const QVariant& value, TextRange run) {
    if (!value.isValid()) return true;
    // The run must equal the link's full range, so a link that is only partly covered is left out:
    // with a link of 8 units at 10, a run of 6 units at 12 doesn't match. Chips carry linkMention
    // and are left out as well.
    const std::optional<TextRange> whole = view_.input().pointer().linkRange(run.location);
    if (!whole || *whole != run || text.attributes(run.location).contains(EditorKey::linkMention)) return true;
    const QString words = text.text(run);
    if (std::ranges::any_of(words, isMenuLineBreak)) return true;
    links.push_back(run);
    return true;
  });
  return links;
}

// A selection wins over the link recorded from the context menu; with neither, the range is empty
// and there is no answer. The whole range is returned, not the links found in it, which only prove
// that there is something to title.
std::optional<TextRange> EditorMenus::linkTitleRange() const {
  const TextRange selected = view_.selectedTextRange();
  const std::optional<TextRange>& context = view_.input().pointer().contextLinkRange();
  const TextRange range = !selected.isEmpty() || !context ? selected : *context;
  if (range.isEmpty() || compactLinkRanges(range).empty()) return std::nullopt;
  return range;
}

bool EditorMenus::canOpenPalette() const {
  const BlockEditorCoordinator* editor = view_.owner();
  return view_.editable() && editor && !editor->taskEditing && editor->currentID().has_value();
}

bool EditorMenus::canPerform(EditorCommand command) const {
  BlockEditorCoordinator* editor = view_.owner();
  const bool editable = view_.editable();
  const bool selection = view_.hasTextSelection();
  switch (command) {
  case EditorCommand::cut: return editable && selection;
  case EditorCommand::copy:
  case EditorCommand::copyAsMarkdown: return selection;
  case EditorCommand::paste: {
    // Another program is never asked on a key's way: its clipboard is taken
    // as offering something, and a paste says when it doesn't answer.
    if (OtherProgramsClipboard::asksAnotherProgram(QClipboard::Clipboard)) return editable;
    const QMimeData* offer = clipboardOffer();
    return editable && offer && EditorClipboard::offersPaste(*offer);
  }
  case EditorCommand::pasteAsPlainText: {
    if (OtherProgramsClipboard::asksAnotherProgram(QClipboard::Clipboard)) return editable;
    // Narrower than the ordinary paste: the plain text format itself must be on offer, whatever
    // other formats the clipboard holds.
    const QMimeData* offer = clipboardOffer();
    return editable && offer && offer->hasFormat(ClipboardTypes::kPlain);
  }
  case EditorCommand::selectAll: return true;
  case EditorCommand::selectBlocks:
  case EditorCommand::duplicateBlocks:
  case EditorCommand::showEditorCommands: return canOpenPalette();
  case EditorCommand::bold:
  case EditorCommand::italic:
  case EditorCommand::inlineCode:
  case EditorCommand::underline:
  case EditorCommand::strikethrough:
  case EditorCommand::textColor:
  case EditorCommand::highlight:
  case EditorCommand::clearFormatting: return editable && !touchesCode();
  case EditorCommand::editLink: {
    if (!editor || !editor->canEditBlockControls() || touchesCode()) return false;
    // A selection or a recorded context link is enough by itself. Otherwise the caret must stand
    // on a link, since there would be neither words to link nor a link to edit.
    const TextRange selected = view_.selectedTextRange();
    if (selected.isEmpty() && !view_.input().pointer().contextLinkRange())
      return view_.input().pointer().linkRange(selected.location).has_value();
    return true;
  }
  case EditorCommand::showLinkTitles: return editor && editor->canEditBlockControls() && linkTitleRange().has_value();
  case EditorCommand::turnInto: {
    if (!editor) return false;
    const std::optional<QString> current = editor->currentID();
    return current &&
           editor->neighbours().offersEditorCommands(*current, EditorCommandPage::types, editor->selectedBlockIDs());
  }
  }
  return false;
}

// The conditions are checked again here because the text, selection or clipboard may have changed
// since the menu item or shortcut was enabled. For the link and "Turn Into" commands this check
// also guarantees that the editor used below is not null.
void EditorMenus::perform(EditorCommand command) {
  if (!canPerform(command)) return;
  EditorInput& input = view_.input();
  EditorClipboard& clipboard = view_.clipboard();
  BlockEditorCoordinator* editor = view_.owner();
  switch (command) {
  case EditorCommand::cut: return clipboard.cut();
  case EditorCommand::copy: return clipboard.copy();
  case EditorCommand::copyAsMarkdown: return clipboard.copyAsMarkdown();
  case EditorCommand::paste: return clipboard.paste();
  case EditorCommand::pasteAsPlainText: return clipboard.pasteAsPlainText();
  case EditorCommand::selectAll: return input.selections().selectAll();
  case EditorCommand::selectBlocks: input.runShortcut(EditorShortcut::selectBlocks); return;
  case EditorCommand::duplicateBlocks: input.runShortcut(EditorShortcut::duplicateBlocks); return;
  case EditorCommand::showEditorCommands: input.runShortcut(EditorShortcut::editorCommands); return;
  case EditorCommand::bold: input.runShortcut(EditorShortcut::bold); return;
  case EditorCommand::italic: input.runShortcut(EditorShortcut::italic); return;
  case EditorCommand::inlineCode: input.runShortcut(EditorShortcut::inlineCode); return;
  case EditorCommand::underline: input.runShortcut(EditorShortcut::underline); return;
  case EditorCommand::strikethrough: input.runShortcut(EditorShortcut::strikethrough); return;
  case EditorCommand::textColor: editor->neighbours().showWritingColors(); return;
  case EditorCommand::highlight: editor->neighbours().showWritingHighlights(); return;
  case EditorCommand::clearFormatting: editor->neighbours().clearWritingFormatting(); return;
  case EditorCommand::editLink: input.formatting().editSelectedLink(); return;
  case EditorCommand::showLinkTitles:
    if (const std::optional<TextRange> range = linkTitleRange()) editor->neighbours().showLinkTitles(*range);
    return;
  case EditorCommand::turnInto: showTypeMenu(); return;
  }
}

// ---- the context menu ----

std::unique_ptr<QMenu> EditorMenus::contextMenu(QPoint point) {
  // Committing comes first so that the block, link and selection are read from the text it leaves.
  // The point is in viewport coordinates; adding the scroll offset turns it into the document
  // coordinates used for the lookup.
  view_.commitMarkedText();
  contextBlockID_ = view_.blockAt(QPointF(point) + view_.scrollOffset());
  auto menu = std::make_unique<QMenu>();
  addMenuAction(*menu, QStringLiteral("Cut"), A::cut);
  addMenuAction(*menu, QStringLiteral("Copy"), A::copy);
  addMenuAction(*menu, QStringLiteral("Paste"), A::paste);
  menu->addSeparator();
  addMenuAction(*menu, QStringLiteral("Select All"), A::selectAll);
  trimTextContextMenu(*menu);

  const QList<QAction*> items = menu->actions();
  const auto copyItem = std::ranges::find_if(items, [](QAction* item) { return actionOf(item) == A::copy; });
  QAction* markdown = new QAction(QStringLiteral("Copy as Markdown"), menu.get());
  markdown->setData(static_cast<int>(A::copyAsMarkdown));
  // The Markdown item goes directly below Copy by being inserted before Copy's successor. Where
  // Copy is missing or last there is no successor, and it is appended.
  if (copyItem != items.end() && copyItem + 1 != items.end())
    menu->insertAction(*(copyItem + 1), markdown);
  else
    menu->addAction(markdown);
  if (std::ranges::none_of(menu->actions(), [](QAction* item) { return actionOf(item) == A::pasteAsPlainText; }))
    addMenuAction(*menu, QStringLiteral("Paste as Plain Text"), A::pasteAsPlainText);
  addLinkMenuItems(*menu, point);
  if (contextBlockID_) {
    menu->addSeparator();
    addMenuAction(*menu, QStringLiteral("Block actions\u2026"), A::blockActions);
  }
  // Enabling waits until all items are in place and the link has been recorded, since canUse
  // depends on both records. Each connection captures its own copy of the action, and using the
  // view as context object ends the connection when the view is destroyed.
  for (QAction* item : menu->actions()) {
    const std::optional<EditorMenuAction> action = actionOf(item);
    if (!action) continue;
    item->setEnabled(canUse(*action));
    QObject::connect(item, &QAction::triggered, &view_, [this, run = *action] { this->run(run); });
  }
  return menu;
}

void EditorMenus::trimTextContextMenu(QMenu& menu) {
  // Starting as if a separator came before makes a leading one count as a repeat. Separator, Cut,
  // separator, separator, Copy, separator first becomes Cut, separator, Copy, separator; the step
  // after the loop then drops the last one. The loop runs over the list as it was at the start, so
  // removing items doesn't disturb it.
  bool previousSeparator = true;
  for (QAction* item : menu.actions()) {
    if (item->isSeparator() && previousSeparator) {
      menu.removeAction(item);
      delete item;
      continue;
    }
    previousSeparator = item->isSeparator();
  }
  const QList<QAction*> items = menu.actions();
  if (!items.isEmpty() && items.back()->isSeparator()) {
    menu.removeAction(items.back());
    delete items.back();
  }
}

void EditorMenus::addLinkMenuItems(QMenu& menu, QPoint point) {
  EditorInput& input = view_.input();
  const QPointF document = QPointF(point) + view_.scrollOffset();
  // An exact hit gives -1 when the point is on no character, so a click beside the text finds no
  // link. A document position is converted to an editor text position before the lookup.
  const int position = view_.document()->documentLayout()->hitTest(document, Qt::ExactHit);
  std::optional<TextRange> link;
  if (position >= 0) link = input.pointer().linkRange(view_.editorText().textPosition(position));
  // This runs even when no link was found, which clears an earlier one, and it comes before the
  // return for code, so that no later command acts on a link from a previous menu.
  input.pointer().setContextLinkRange(link);
  if (touchesCode()) return;

  const TextRange selected = view_.selectedTextRange();
  struct Item {
    QString title;
    EditorMenuAction action;
  };
  std::vector<Item> items;
  if (!link) {
    if (!selected.isEmpty()) items.push_back({QStringLiteral("Add link\u2026"), A::addLink});
    if (!selected.isEmpty() && !compactLinkRanges(selected).empty())
      items.push_back({QStringLiteral("Show link titles"), A::showLinkTitles});
  } else {
    // The link's own items lead; what stood above the editing items goes.
    const QList<QAction*> existing = menu.actions();
    const auto editing = std::ranges::find_if(existing, [](QAction* item) {
      const std::optional<EditorMenuAction> action = actionOf(item);
      return action == A::cut || action == A::copy;
    });
    if (editing != existing.end())
      for (auto it = existing.begin(); it != editing; ++it) {
        menu.removeAction(*it);
        delete *it;
      }
    for (QAction* item : menu.actions())
      if (item->text().startsWith(u"Quick Look Attachment")) {
        menu.removeAction(item);
        delete item;
      }
    bool inLibrary = false;
    // Being in the library changes only the title; both wordings run openLink.
    if (const std::optional<QString> address = input.pointer().linkURL(*link); address && view_.owner())
      inLibrary = LinkTargets::importedThought(view_.owner()->store().archive().collection, *address).has_value();
    const bool chip = view_.editorText().attributes(link->location).contains(EditorKey::linkMention);
    // A chip is offered its URL and a plain link its title, so just one of the two conversions
    // appears.
    items = {
        {inLibrary ? QStringLiteral("Open in Velmora") : QStringLiteral("Open link"), A::openLink},
        {QStringLiteral("Edit link\u2026"), A::editLink},
        {QStringLiteral("Copy link"), A::copyLink},
        {chip ? QStringLiteral("Show URL") : QStringLiteral("Show link title"), chip ? A::showURL : A::showLinkTitle},
        {QStringLiteral("Remove link"), A::removeLink}};
  }
  if (items.empty()) return;
  if (!link) {
    menu.addSeparator();
    for (const Item& item : items) addMenuAction(menu, item.title, item.action);
    return;
  }
  // Inserting each item before the same first action keeps the items in their listed order, and
  // the separator put before that action last divides them from the rest. In an empty menu there
  // is nothing to insert before, so they are appended without a separator.
  QAction* before = menu.actions().isEmpty() ? nullptr : menu.actions().front();
  for (const Item& item : items) {
    QAction* action = new QAction(item.title, &menu);
    action->setData(static_cast<int>(item.action));
    menu.insertAction(before, action);
  }
  if (before) menu.insertSeparator(before);
}

// Items that match an editor command share its conditions, so the context menu and the main menu
// agree. The items for a recorded link need that link to still have an address, and those that
// change the text also need editable block controls.
bool EditorMenus::canUse(EditorMenuAction action) const {
  BlockEditorCoordinator* editor = view_.owner();
  const std::optional<TextRange>& context = view_.input().pointer().contextLinkRange();
  switch (action) {
  case A::cut: return canPerform(EditorCommand::cut);
  case A::copy: return canPerform(EditorCommand::copy);
  case A::copyAsMarkdown: return canPerform(EditorCommand::copyAsMarkdown);
  case A::paste: return canPerform(EditorCommand::paste);
  case A::pasteAsPlainText: return canPerform(EditorCommand::pasteAsPlainText);
  case A::selectAll: return true;
  case A::addLink:
  case A::editLink: return canPerform(EditorCommand::editLink);
  case A::openLink:
  case A::copyLink: return context && view_.input().pointer().linkURL(*context).has_value();
  case A::showLinkTitle:
  case A::showLinkTitles: return canPerform(EditorCommand::showLinkTitles);
  case A::showURL:
  case A::removeLink:
    return editor && editor->canEditBlockControls() && context && view_.input().pointer().linkURL(*context).has_value();
  case A::blockActions: return contextBlockID_.has_value();
  }
  return false;
}

void EditorMenus::run(EditorMenuAction action) {
  EditorInput& input = view_.input();
  BlockEditorCoordinator* editor = view_.owner();
  // A copy, so the range stays the one the menu was opened on even if a called method records
  // another link.
  const std::optional<TextRange> context = input.pointer().contextLinkRange();
  switch (action) {
  case A::cut: return perform(EditorCommand::cut);
  case A::copy: return perform(EditorCommand::copy);
  case A::copyAsMarkdown: return perform(EditorCommand::copyAsMarkdown);
  case A::paste: return perform(EditorCommand::paste);
  case A::pasteAsPlainText: return perform(EditorCommand::pasteAsPlainText);
  case A::selectAll: return perform(EditorCommand::selectAll);
  case A::addLink:
  case A::editLink: return perform(EditorCommand::editLink);
  case A::openLink:
    if (context)
      if (const std::optional<QString> address = input.pointer().linkURL(*context)) input.pointer().openLink(*address);
    return;
  case A::copyLink:
    if (context)
      if (const std::optional<QString> address = input.pointer().linkURL(*context)) {
        auto data = std::make_unique<QMimeData>();
        data->setText(*address);
        // The clipboard takes ownership of the data, hence the release.
        QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
      }
    return;
  case A::showLinkTitle:
  case A::showLinkTitles: return perform(EditorCommand::showLinkTitles);
  case A::showURL:
  case A::removeLink:
    // Both actions take the link away; the flag asks for its address to be shown in its place.
    // canUse is asked again because this path doesn't pass through perform.
    if (editor && context && canUse(action)) editor->neighbours().removeLink(*context, action == A::showURL);
    return;
  case A::blockActions: return showContextBlockActions();
  }
}

// ---- the block command palette ----

void EditorMenus::showTypeMenu() {
  // The current block is read only after the commit. The selected blocks go along, so the types
  // page opens for the same scope that canPerform asked about.
  view_.commitMarkedText();
  BlockEditorCoordinator* editor = view_.owner();
  if (!editor) return;
  const std::optional<QString> current = editor->currentID();
  if (!current) return;
  editor->neighbours().showEditorCommandPage(*current, EditorCommandPage::types, editor->selectedBlockIDs());
}

// The gutter's block is passed without a selection, unlike in showTypeMenu, and an empty id opens
// nothing.
void EditorMenus::showHandleMenu(const QString& controlBlockID) {
  BlockEditorCoordinator* editor = view_.owner();
  if (!editor || !editor->canEditBlockControls() || controlBlockID.isEmpty()) return;
  editor->neighbours().showEditorCommandPage(controlBlockID, EditorCommandPage::actions, std::nullopt);
}

void EditorMenus::showInsertionMenu(const QString& controlBlockID) {
  BlockEditorCoordinator* editor = view_.owner();
  if (!editor || !editor->canEditBlockControls() || controlBlockID.isEmpty()) return;
  editor->neighbours().showEditorCommandPage(controlBlockID, EditorCommandPage::insert, std::nullopt);
}

// Uses the block recorded when the context menu was built, which need not be the caret's block.
void EditorMenus::showContextBlockActions() {
  BlockEditorCoordinator* editor = view_.owner();
  if (!editor || !contextBlockID_) return;
  editor->neighbours().showEditorCommandPage(*contextBlockID_, EditorCommandPage::actions, std::nullopt);
}

} // namespace velmora
