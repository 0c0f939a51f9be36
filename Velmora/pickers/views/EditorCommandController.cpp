/*
 * Runs one opening of the palette, from capturing the editor to carrying out the chosen command.
 * The constructor records the selection, scope and content, picks the opening page and fills the
 * first results; show() then makes the host and the view and connects the view's callbacks. A
 * keystroke goes through refresh(), which ranks the cached page, then updateView(), which renders
 * and places the panel. A choice goes to choose(), which either opens another page or dismisses
 * the panel and calls run(). canAct() is the shared gate: listing, placing and choosing all ask it
 * first.
 */
#include "Velmora/pickers/views/EditorCommandController.h"

#include "Velmora/pickers/SlashCommandMatcher.h"
#include "Velmora/pickers/views/EditorActionView.h"
#include "Velmora/pickers/views/PaletteFormatting.h"
#include "Velmora/pickers/views/PickerRow.h"
#include "Velmora/pickers/views/PopupHost.h"

#include "Velmora/editor/BlockActions.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/KindChanges.h"
#include "Velmora/editor/TableCommands.h"
#include "Velmora/editor/document/DocumentEditorText.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/store/AppStore.h"

#include "core/model/Availability.h"
#include "core/model/ReadableText.h"
#include "core/model/WritingStructure.h"

#include <QAccessible>
#include <QKeySequence>
#include <QLineEdit>
#include <QTextCursor>

#include <algorithm>

namespace velmora {

namespace {

using K = PaletteCommand::Kind;

constexpr double kPaletteRowHeight = 38;
// The panel's height apart from its rows; EditorActionView::layOut() subtracts the same 126 to
// size the list.
constexpr double kPaletteChrome = 126;
constexpr double kPaletteWidth = 296;
// With less room than this the palette closes. At 150, the list would still get 24, less than one
// row.
constexpr double kPaletteLeastRoom = 150;

QString keyText(QKeyCombination keys) {
  return QKeySequence(keys).toString(QKeySequence::NativeText);
}

std::optional<QString> formattingHint(EditorFormattingCommand command) {
  using F = EditorFormattingCommand;
  switch (command) {
  case F::bold: return keyText(Qt::CTRL | Qt::Key_B);
  case F::italic: return keyText(Qt::CTRL | Qt::Key_I);
  case F::underline: return keyText(Qt::CTRL | Qt::Key_U);
  case F::strike: return keyText(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
  case F::code: return keyText(Qt::CTRL | Qt::Key_E);
  case F::link: return keyText(Qt::CTRL | Qt::Key_K);
  case F::clear: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<QString> actionHint(K kind) {
  switch (kind) {
  case K::duplicate: return keyText(Qt::CTRL | Qt::Key_D);
  case K::selectBlocks: return keyText(Qt::CTRL | Qt::SHIFT | Qt::Key_A);
  case K::continueCode: return keyText(Qt::CTRL | Qt::Key_Return);
  default: return std::nullopt;
  }
}

} // namespace

EditorCommandController::EditorCommandController(BlockTextView& editor, QString blockID, PalettePage page,
                                                 std::optional<std::vector<QString>> selectionIDs,
                                                 bool preferTypesForEmpty, PickerLook look, PaletteServices services)
    : EditorCommandController(editor, std::move(blockID), page, std::move(selectionIDs), preferTypesForEmpty, look,
                              std::move(services), false) {}

bool EditorCommandController::offers(BlockTextView& editor, const QString& blockID, PalettePage page,
                                     const std::vector<QString>& selectionIDs) {
  const EditorCommandController probe(editor, blockID, page, selectionIDs, false, PickerLook{}, PaletteServices{},
                                      true);
  // Asks for the probe's own page, since openingPage() decides which page really opens and may not
  // pick the one passed in.
  return !probe.items(probe.page()).empty();
}

// The order matters: the scope is expanded from the selection and the listed blocks, and
// context(), read near the end, needs the scope, the link target and the table cell already set.
EditorCommandController::EditorCommandController(BlockTextView& editor, QString blockID, PalettePage page,
                                                 std::optional<std::vector<QString>> selectionIDs,
                                                 bool preferTypesForEmpty, PickerLook look, PaletteServices services,
                                                 bool probe)
    : editor_(&editor), blockID_(std::move(blockID)), probe_(probe), look_(look), services_(std::move(services)) {
  BlockEditorCoordinator* coordinator = editor.owner();
  // IDs given by the caller win, then the coordinator's action blocks, then the target block alone
  // when the editor has no coordinator.
  selectionIDs_ = selectionIDs  ? std::move(*selectionIDs)
                  : coordinator ? coordinator->actionBlockIDs(blockID_)
                                : std::vector<QString>{blockID_};
  if (coordinator) {
    if (!probe_) blocks_ = coordinator->lastBlocks();
    scopeIDs_ = WritingStructure::expandedSelection(selectionIDs_, listedBlocks());
    store_ = &coordinator->store();
    source_ = coordinator->ref();
    // If no thought holds the shown content, sourceOrder_ stays empty, and canAct() then requires
    // that there is still none.
    if (const Thought* holder = source(coordinator->store().archive().collection, coordinator->ref());
        holder && !probe_)
      sourceOrder_ = holder->blocks;
    writingSelection_ = coordinator->captureWritingSelection();
    const std::vector<QString> selected = coordinator->selectedBlockIDs();
    targetWasSelected_ = std::ranges::find(selected, blockID_) != selected.end();
    const TextRange range = coordinator->selectedRange();
    hasLinkTarget_ = !range.isEmpty() || editor.input().pointer().linkRange(range.location).has_value();
    const DocumentEditorText& text = editor.editorText();
    // A caret at the very end of the text has no character to read attributes from, and one in
    // another block says nothing about this table. In both cases the row and column stay 0.
    if (range.location >= 0 && range.location < text.length()) {
      const EditorAttributes attributes = text.attributes(range.location);
      if (EditorValueReading::string(attributes, EditorKey::blockID) == blockID_) {
        tableRow_ = EditorValueReading::integer(attributes, EditorKey::tableRow).value_or(0);
        tableColumn_ = EditorValueReading::integer(attributes, EditorKey::tableColumn).value_or(0);
      }
    }
  }
  // root_ is fixed here for the whole opening; goBack() compares page_ with it to tell a sub-page
  // from the page to close on.
  root_ = page_ = EditorCommandCatalog::openingPage(context(), page, preferTypesForEmpty);
  if (!probe_) refresh(QString());
}

const std::vector<Block>& EditorCommandController::listedBlocks() const {
  // Gives the returned reference something to refer to when a probe's editor or coordinator is
  // gone.
  static const std::vector<Block> none;
  if (!probe_) return blocks_;
  const BlockTextView* editor = editor_;
  return editor && editor->owner() ? editor->owner()->lastBlocks() : none;
}

EditorCommandController::~EditorCommandController() {
  // Covers destruction without close(), which would already have reset the host.
  if (host_) host_->close();
}

EditorActionView* EditorCommandController::view() const {
  return view_;
}

bool EditorCommandController::canAct() const {
  if (closed_) return false;
  BlockTextView* editor = editor_;
  if (!editor) return false;
  // Before show() the palette need not be in the editor's slot, so that the first listing and
  // offers() work. Once presented, a palette that another has replaced can no longer act.
  if (presented_ && !current()) return false;
  if (editor->isReadOnly() || editor->hasMarkedText()) return false;
  BlockEditorCoordinator* coordinator = editor->owner();
  if (!coordinator) return false;
  // store_ becomes null if the store is destroyed, so this fails both for a deleted store and for
  // a coordinator that now uses a different one.
  if (store_.data() != &coordinator->store()) return false;
  if (!source_ || *source_ != coordinator->ref()) return false;
  if (coordinator->store().readOnly() || coordinator->taskEditing) return false;
  // A probe answers at once: the editor is as it found it.
  if (!probe_ && coordinator->lastBlocks() != blocks_) return false;
  if (!coordinator->hasCurrentStoredContent()) return false;
  if (scopeIDs_.empty()) return false;
  if (std::ranges::none_of(listedBlocks(), [&](const Block& block) { return block.id == blockID_; })) return false;
  // Has to stay above the order check: a probe records no sourceOrder_, so it would fail there
  // whenever a thought holds the content.
  if (probe_) return true;
  const Thought* holder = source(coordinator->store().archive().collection, coordinator->ref());
  // The holder must be absent both times or present both times with the same block order. One that
  // appeared or vanished since opening makes the palette inert.
  if (!holder) return !sourceOrder_.has_value();
  return sourceOrder_ && holder->blocks == *sourceOrder_;
}

PaletteContext EditorCommandController::context() const {
  PaletteContext context;
  context.blockID = blockID_;
  context.selectionIDs = selectionIDs_;
  context.scopeIDs = scopeIDs_;
  BlockTextView* editor = editor_;
  BlockEditorCoordinator* coordinator = editor ? editor->owner() : nullptr;
  if (!coordinator) return context;
  context.blocks = coordinator->lastBlocks();
  context.tableRow = tableRow_;
  context.tableColumn = tableColumn_;
  context.hasLinkTarget = hasLinkTarget_;
  context.canMoveUp = BlockActions::batchMoveBoundary(*coordinator, scopeIDs_, false).has_value();
  context.canMoveDown = BlockActions::batchMoveBoundary(*coordinator, scopeIDs_, true).has_value();
  // A copy for the lambdas below, since context.destinations is returned and may be called after
  // this function has ended.
  const QString target = blockID_;
  const auto holdsTarget = [target](const Thought& thought) {
    return std::ranges::find(thought.blocks, target) != thought.blocks.end();
  };
  const LiveThoughts& live = coordinator->store().liveThoughts();
  context.hasOtherThought = std::ranges::any_of(live, [&](const Thought& t) { return !holdsTarget(t); });
  AppStore* store = &coordinator->store();
  // Holds the store pointer and the copied ID but not this controller, so it may outlive the
  // controller but must not be called after the store is gone. The list leaves out thoughts that
  // already hold the target block.
  context.destinations = [store, holdsTarget] {
    std::vector<PaletteDestination> list;
    const Collection& library = store->archive().collection;
    for (const Thought& thought : store->liveThoughts())
      if (!holdsTarget(thought)) list.push_back({thought.id, displayName(library, ContentRef::thought(thought.id))});
    return list;
  };
  context.keyHint = formattingHint;
  context.actionKeyHint = actionHint;
  return context;
}

// The returned reference stays good while other pages are added, because std::map does not move
// its entries. Entries are not refreshed once made, so callers check canAct() first.
const EditorCommandController::PageCache& EditorCommandController::cached(PalettePage page) const {
  auto found = cache_.find(page);
  if (found == cache_.end()) {
    PageCache entry;
    entry.items = EditorCommandCatalog::items(context(), page);
    entry.ranking = PaletteRanking(entry.items);
    found = cache_.emplace(page, std::move(entry)).first;
  }
  return found->second;
}

std::vector<PaletteItem> EditorCommandController::items(PalettePage page) const {
  // Anything that makes the palette inert empties every page; while it may
  // act, nothing the entries depend on has changed since they were cached.
  if (!canAct()) return {};
  return cached(page).items;
}

void EditorCommandController::refresh(const QString& query) {
  query_ = query;
  const SlashCommandMatcher matcher(query);
  results_.clear();
  if (canAct()) {
    // Typing on the actions page searches the full command list instead; clearing the field brings
    // the actions back. Other pages filter their own items. choose() repeats this rule, and the
    // two must agree or valid choices would be refused.
    const PalettePage source = page_ == PalettePage::actions && !matcher.isEmpty() ? PalettePage::commands : page_;
    const PageCache& entry = cached(source);
    for (const std::size_t i : entry.ranking.rank(matcher)) results_.push_back(entry.items[i]);
  }
  // The old index may lie past the end of the new results, so the highlight returns to the best
  // match.
  selectedIndex_ = 0;
  updateView();
}

void EditorCommandController::show() {
  BlockTextView* editor = editor_;
  if (!canAct() || !editor || !editor->window()) return;
  // From here canAct() also wants the editor's slot to hold this palette. If the slot is not
  // filled before show(), the panel is neither listed nor placed.
  presented_ = true;
  host_ = std::make_unique<PopupHost>(*editor);
  host_->outsidePress = [this] { unavailable(); };
  host_->unavailable = [this] { unavailable(); };
  host_->reposition = [this] { position(); };
  auto* view = new EditorActionView;
  view->setLook(look_);
  view->chooseRow = [this](int index) {
    if (index >= 0 && index < static_cast<int>(results_.size()))
      choose(results_[static_cast<std::size_t>(index)].command);
  };
  view->queryChanged = [this](const QString& text) { refresh(text); };
  view->back = [this] { goBack(); };
  view->move = [this](int delta) { moveSelection(delta); };
  view->chooseSelected = [this] {
    if (selectedIndex_ >= 0 && selectedIndex_ < static_cast<int>(results_.size()))
      choose(results_[static_cast<std::size_t>(selectedIndex_)].command);
  };
  view_ = view;
  if (!host_->show(view)) return;
  updateView();
  // updateView() can dismiss the palette when there is no room for it, and close() then clears
  // view_.
  if (view_) view_->search()->setFocus(Qt::PopupFocusReason);
}

void EditorCommandController::unavailable() {
  // The check keeps a late event from a replaced palette from dismissing the one that took its
  // place.
  if (current() && services_.dismiss) services_.dismiss(false);
}

void EditorCommandController::close(bool restoreFocus) {
  // Set first, so that anything the host's closing calls back into finds canAct() false.
  closed_ = true;
  if (host_) host_->close();
  host_.reset();
  view_ = nullptr;
  BlockTextView* editor = editor_;
  if (!restoreFocus || !editor || !editor->window()) return;
  BlockEditorCoordinator* coordinator = editor->owner();
  // The keyboard goes back only if the editor still shows the content the palette was opened on.
  // Without a coordinator, that means there was none at opening either.
  const bool showsSource = coordinator ? source_ && *source_ == coordinator->ref() : !source_.has_value();
  if (!showsSource) return;
  editor->window()->activateWindow();
  editor->setFocus(Qt::OtherFocusReason);
}

void EditorCommandController::navigate(PalettePage page) {
  // The page is set before refresh(), which reads it. clearSearch() sends no signal, so the list
  // is made once rather than a second time for the emptied field.
  page_ = page;
  if (view_) view_->clearSearch();
  refresh(QString());
  if (view_) view_->search()->setFocus(Qt::OtherFocusReason);
}

void EditorCommandController::goBack() {
  if (!canAct()) {
    unavailable();
    return;
  }
  // A palette opened straight on the types page has that page as its root, so going back from
  // there closes it rather than showing the actions.
  if (page_ != root_) {
    navigate(root_);
    return;
  }
  if (services_.dismiss) services_.dismiss(true);
}

void EditorCommandController::moveSelection(int delta) {
  if (results_.empty()) return;
  // The highlight stops at the ends instead of wrapping: with three results, moving down from
  // index 2 gives min(3, 2), which is 2 again.
  selectedIndex_ = std::clamp(selectedIndex_ + delta, 0, static_cast<int>(results_.size()) - 1);
  updateView();
  lastAnnouncement_ = results_[static_cast<std::size_t>(selectedIndex_)].title;
  if (view_) {
    // The keyboard focus stays in the search field while the highlight moves, so a screen reader
    // learns of the new row through the field's changed description.
    view_->search()->setAccessibleDescription(lastAnnouncement_);
    QAccessibleEvent announcement(view_->search(), QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&announcement);
  }
}

void EditorCommandController::choose(const PaletteCommand& command) {
  if (!canAct()) {
    unavailable();
    return;
  }
  // A stale choice (a row of an older list) does nothing.
  const SlashCommandMatcher matcher(query_);
  const PalettePage sourcePage = page_ == PalettePage::actions && !matcher.isEmpty() ? PalettePage::commands : page_;
  const std::vector<PaletteItem> offered = items(sourcePage);
  const auto has = [&](const std::vector<PaletteItem>& list) {
    return std::ranges::any_of(list, [&](const PaletteItem& entry) { return entry.command == command; });
  };
  // The command has to be both in the results on show and on the page as it is offered now.
  if (!has(results_) || !has(offered)) return;
  BlockTextView* editor = editor_;
  BlockEditorCoordinator* coordinator = editor ? editor->owner() : nullptr;
  if (!coordinator) return;
  // Also stops a click on a row while the field holds unfinished input-method text.
  if (view_ && view_->search()->hasFocus() && view_->composing()) return;
  if (command.kind == K::type)
    coordinator->store().updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
  // These three open another page and leave the panel up. navigate() clears results_, and command
  // may refer to an entry in it, so nothing may read command after that call.
  switch (command.kind) {
  case K::turnInto: navigate(PalettePage::types); return;
  case K::insertBelow: navigate(PalettePage::insert); return;
  case K::move: navigate(PalettePage::destinations); return;
  default: break;
  }
  // Puts back the text selection captured at opening, so the command works on the range the
  // palette was opened for.
  if (writingSelection_) coordinator->restoreWritingSelection(*writingSelection_);
  // The panel goes before the command runs; this object stays until the
  // event loop deletes it.
  QPointer<EditorCommandController> self(this);
  if (services_.dismiss) services_.dismiss(true);
  // run() cannot ask canAct(), which is false once close() has set closed_. The command may still
  // refer into results_, so closing must leave that list alone.
  if (self) run(command);
}

void EditorCommandController::selectTargetUnlessSelected() {
  BlockTextView* editor = editor_;
  BlockEditorCoordinator* coordinator = editor ? editor->owner() : nullptr;
  // If the target was not part of the selection at opening, its whole range is selected, so
  // formatting and colours apply to the block. This is the case scopeText() calls "Whole block".
  if (targetWasSelected_ || !coordinator) return;
  if (const std::optional<TextRange> range = coordinator->range(blockID_)) coordinator->setSelectedRange(*range);
}

void EditorCommandController::run(const PaletteCommand& command) {
  BlockTextView* editor = editor_;
  BlockEditorCoordinator* coordinator = editor ? editor->owner() : nullptr;
  if (!coordinator) return;
  BlockEditorCoordinator& c = *coordinator;
  // Kind changes, duplicating, moving and trashing take the whole scope; the checkbox, table,
  // element and planning commands act on the target block alone.
  switch (command.kind) {
  case K::type:
    KindChanges::turnInto(c, command.blockKind, scopeIDs_);
    if (command.blockKind == BlockKind::code) KindChanges::trimConvertedCodeSelection(c);
    return;
  case K::insert:
    // The new block is inserted relative to the last block of the scope, or to the target if the
    // scope is empty.
    editor->input().typing().insertBlock(command.blockKind, scopeIDs_.empty() ? blockID_ : scopeIDs_.back());
    return;
  case K::destination: {
    const LiveThoughts& live = c.store().liveThoughts();
    const auto found = std::ranges::find(live, command.thought, &Thought::id);
    // Looked up again at this point: if the thought is gone or already holds the target block,
    // nothing moves.
    if (found != live.end() && std::ranges::find(found->get().blocks, blockID_) == found->get().blocks.end())
      BlockActions::moveBlocksToThought(c, scopeIDs_, command.thought);
    return;
  }
  case K::duplicate: BlockActions::duplicateBlocks(c, scopeIDs_); return;
  case K::selectBlocks: c.selectWritingBlocks(scopeIDs_); return;
  case K::continueCode:
    KindChanges::selectBlock(c, blockID_);
    editor->input().tablesAndCode().exitCodeBlock(false);
    return;
  case K::editElement: KindChanges::configureWritingElement(c, blockID_); return;
  case K::openElement: {
    const auto found = std::ranges::find(c.lastBlocks(), blockID_, &Block::id);
    if (found != c.lastBlocks().end() && found->media && services_.openMedia)
      services_.openMedia(blockID_);
    else
      KindChanges::configureWritingElement(c, blockID_);
    return;
  }
  case K::moveUp:
  case K::moveDown: {
    const std::optional<qsizetype> boundary =
        BlockActions::batchMoveBoundary(c, scopeIDs_, command.kind == K::moveDown);
    if (!boundary) return;
    // The smallest indent in the scope goes along with the move: blocks at 2, 1 and 3 give 1.
    std::optional<std::int64_t> indent;
    for (const Block& block : c.lastBlocks())
      if (std::ranges::find(scopeIDs_, block.id) != scopeIDs_.end() && (!indent || block.indent < *indent))
        indent = block.indent;
    BlockActions::moveBlocks(c, scopeIDs_, *boundary, indent);
    return;
  }
  case K::toggleCheck: KindChanges::toggleCheck(c, blockID_); return;
  case K::planTask: {
    const Collection& library = c.store().archive().collection;
    // Reads the block from the store's archive rather than the editor's list, and checks again
    // that it is an available to-do.
    const Block* block = library.blocks.find(blockID_);
    if (!block || block->kind != BlockKind::todo || !isAvailable(library, ContentRef::block(blockID_)) ||
        c.store().readOnly())
      return;
    if (services_.planTask) services_.planTask(blockID_, editor->lineRect(blockID_).value_or(QRectF()));
    return;
  }
  case K::addRow:
    KindChanges::selectBlock(c, blockID_);
    TableCommands::addTableRow(c);
    return;
  case K::addColumn:
    KindChanges::selectBlock(c, blockID_);
    TableCommands::addTableColumn(c);
    return;
  case K::deleteRow:
    // Uses the row the caret was in at opening, not where it is now.
    TableCommands::deleteTableRow(c, blockID_, static_cast<int>(tableRow_), TableCell{static_cast<int>(tableRow_), 0});
    return;
  case K::deleteColumn:
    TableCommands::deleteTableColumn(c, blockID_, static_cast<int>(tableColumn_),
                                     TableCell{0, static_cast<int>(tableColumn_)});
    return;
  case K::connections:
    if (services_.explore) services_.explore(ContentRef::block(blockID_));
    return;
  case K::trash: BlockActions::trashBlocks(c, scopeIDs_, true); return;
  case K::format:
    selectTargetUnlessSelected();
    PaletteFormatting::perform(*editor, command.format);
    return;
  case K::color:
  case K::highlight:
    selectTargetUnlessSelected();
    PaletteFormatting::setWritingColor(*editor, command.color, command.kind == K::highlight);
    return;
  // choose() handles these by changing page and returns before run(). Naming them instead of
  // adding a default lets the compiler point out a new kind with no case.
  case K::turnInto:
  case K::insertBelow:
  case K::move: return;
  }
}

QString EditorCommandController::pageTitle(PalettePage page) {
  switch (page) {
  case PalettePage::actions: return QStringLiteral("Block actions");
  case PalettePage::types: return QStringLiteral("Turn into");
  case PalettePage::insert: return QStringLiteral("Insert below");
  case PalettePage::destinations: return QStringLiteral("Move to another thought");
  case PalettePage::commands: return QStringLiteral("Editor commands");
  }
  return {};
}

QString EditorCommandController::scopeText() const {
  QString word;
  if (writingSelection_) {
    const bool sameBlock = writingSelection_->first == writingSelection_->last;
    const bool empty = sameBlock && writingSelection_->start == writingSelection_->end;
    // A bare caret in a selected target means the style of text typed next, a range there means
    // the selected text, and an unselected target stands for its whole block.
    if (sameBlock && empty && targetWasSelected_)
      word = QStringLiteral("Typing style");
    else
      word = targetWasSelected_ ? QStringLiteral("Selected text") : QStringLiteral("Whole block");
  } else {
    word = targetWasSelected_ ? QStringLiteral("Typing style") : QStringLiteral("Whole block");
  }
  const qsizetype count = static_cast<qsizetype>(scopeIDs_.size());
  QString text = QString::number(count) + (count == 1 ? QStringLiteral(" block") : QStringLiteral(" blocks"));
  // One selected block with two nested under it has a selection of 1 and a scope of 3, which reads
  // "3 blocks incl. nested".
  if (selectionIDs_.size() < scopeIDs_.size()) text += QStringLiteral(" incl. nested");
  return text + QStringLiteral(" \u00B7 ") + word;
}

void EditorCommandController::updateView() {
  // Before show() and after close() there is no view; the results are still kept up to date.
  if (!view_) return;
  EditorActionView::State state;
  state.title = pageTitle(page_);
  const qsizetype count = static_cast<qsizetype>(scopeIDs_.size());
  state.accessibleName = state.title + QStringLiteral(" \u00B7 ") + QString::number(count) +
                         (count == 1 ? QStringLiteral(" block") : QStringLiteral(" blocks"));
  state.scope = scopeText();
  state.backShown = page_ != root_;
  state.placeholder = page_ == PalettePage::actions || page_ == PalettePage::commands
                          ? QStringLiteral("Search commands…")
                      : page_ == PalettePage::destinations ? QStringLiteral("Find a thought…")
                                                           : QStringLiteral("Find a block type…");
  // Asks for the whole page without the query, to tell a selection that has no types to offer from
  // a search that matches none.
  state.emptyText = page_ == PalettePage::types && items(PalettePage::types).empty()
                        ? QStringLiteral("This selection cannot change type")
                        : QStringLiteral("No matches");
  state.results = &results_;
  state.selectedIndex = selectedIndex_;
  view_->render(state);
  // Comes between rendering and revealing: placing may resize the panel, and the chosen row can
  // only be scrolled into view properly at the final size. It may also dismiss the palette, hence
  // the check after it.
  position();
  if (view_) view_->revealChosen();
}

void EditorCommandController::position() {
  if (!canAct()) {
    if (current() && services_.dismiss) services_.dismiss(false);
    return;
  }
  BlockTextView* editor = editor_;
  if (!editor || !editor->window() || !host_ || !view_) return;
  const std::optional<QRectF> line = editor->caretLineRect(blockID_);
  if (!line) {
    services_.dismiss(false);
    return;
  }
  // From document to viewport coordinates, so it can be compared with the visible part. A line
  // scrolled wholly out of sight closes the palette.
  const QRectF shown = line->translated(-editor->scrollOffset());
  const QRectF visible(editor->viewport()->rect());
  if (shown.bottom() < visible.top() || shown.top() > visible.bottom()) {
    services_.dismiss(false);
    return;
  }
  const QRectF anchor =
      host_->toWindow(QRectF(editor->writingLeft() - editor->scrollOffset().x(), shown.top(), 1, shown.height()));
  const QRectF area = host_->area();
  const double below = area.bottom() - 6 - anchor.bottom();
  const double aboveRoom = anchor.top() - 6 - area.top();
  // Four results want 4 × 38 + 126 = 278. An empty list counts as one row, for its message, and
  // wants 164.
  const double wanted = kPaletteRowHeight * std::max<double>(static_cast<double>(results_.size()), 1) + kPaletteChrome;
  // The side is chosen once per opening and kept, so the panel does not jump across the line as
  // filtering changes its height. With 278 wanted, 200 below and 400 above, it goes above; with
  // only 150 above, it stays below, 200 high, and the list scrolls.
  if (!above_) above_ = below < wanted && below < aboveRoom;
  const double room = *above_ ? aboveRoom : below;
  if (room < kPaletteLeastRoom) {
    services_.dismiss(false);
    return;
  }
  const double width = std::min(area.width(), kPaletteWidth);
  const double height = std::min(room, wanted);
  // The right limit is applied last. As width is at most the area's width, that limit cannot push
  // the panel past the left edge.
  const double x = std::min(std::max(area.left(), anchor.left() - 12), area.right() - width);
  // Above the line, the bottom edge stays 6 from it, so a shrinking list lowers the top edge and
  // leaves no gap at the line.
  const double y = *above_ ? anchor.top() - 6 - height : anchor.bottom() + 6;
  host_->place(QRectF(x, y, width, height).toRect());
}

} // namespace velmora
