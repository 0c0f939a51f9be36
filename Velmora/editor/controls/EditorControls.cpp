/*
 * Ties the parts laid over one editor together and routes the editor's calls to them. Attaching to
 * a view builds the parts, hooks them into the stages of a refresh and connects scrolling, layout,
 * selection and focus changes to either a scheduled refresh or a direct update. Most other methods
 * forward to the part concerned, or to the link and picker layers, and do nothing or answer with
 * an empty result when it is absent. The hovered block and the block whose menu is open are kept
 * here, and changing either updates the gutter.
 */
#include "Velmora/editor/controls/EditorControls.h"

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/controls/CheckboxControls.h"
#include "Velmora/editor/controls/EditorAccessibility.h"
#include "Velmora/editor/controls/EditorCaret.h"
#include "Velmora/editor/controls/EditorHover.h"
#include "Velmora/editor/controls/GutterControls.h"
#include "Velmora/editor/controls/OverlayRefresh.h"
#include "Velmora/editor/controls/PagePainter.h"
#include "Velmora/editor/controls/TaskControls.h"
#include "Velmora/editor/controls/WritingFormatBar.h"
#include "Velmora/links/LinkMetadataStore.h"
#include "Velmora/links/LinkPreviews.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/LinkTargets.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace velmora {

EditorControls::EditorControls() {
  // Assistive technology sees the controls as the editor's children. Before
  // the editor exists: the platform keeps the first interface it made.
  installEditorAccessibility();
}

EditorControls::~EditorControls() = default;

// Creates all the parts together, before any hook or connection that uses them. Until this has run
// with a view the parts are null, which is why the entry points below test them.
void EditorControls::attach(BlockTextView* view) {
  view_ = view;
  if (!view) return;
  refresh_ = new OverlayRefresh(*view);
  checkboxes_ = std::make_unique<CheckboxControls>(*this);
  gutter_ = std::make_unique<GutterControls>(*this);
  tasks_ = std::make_unique<TaskControls>(*this);
  hover_ = std::make_unique<EditorHover>(*this);
  caret_ = std::make_unique<EditorCaret>(*this);
  formatBar_ = std::make_unique<WritingFormatBar>(*this);
  refresh_->addHook(OverlayStage::checkboxes, [this](const OverlayPass& pass) { checkboxes_->update(pass); });
  refresh_->addHook(OverlayStage::gutter, [this](const OverlayPass&) { gutter_->update(); });
  refresh_->addHook(OverlayStage::caret, [this](const OverlayPass&) { caret_->update(false); });
  // A shown format bar follows its selection's line (or closes when that
  // scrolled away).
  refresh_->addHook(OverlayStage::popups, [this](const OverlayPass&) {
    // Showing a bar that is already shown places it again; the test keeps a refresh from opening a
    // closed one.
    if (formatBar_->isShown()) formatBar_->show();
  });
  // The caret follows the selection at once.
  connect(view, &QTextEdit::cursorPositionChanged, this, [this] { caret_->update(false); });
  // Needed beside the cursor signal, since a selection can change while the caret's position stays
  // the same, as when it is cleared.
  connect(view, &QTextEdit::selectionChanged, this, [this] { caret_->update(false); });

  // Whatever moves the text under the controls places them again.
  const auto schedule = [this] {
    if (refresh_) refresh_->schedule();
  };
  // Two layout signals are used because text can be laid out again without the document changing
  // its size.
  QAbstractTextDocumentLayout* layout = view->document()->documentLayout();
  connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, schedule);
  connect(layout, &QAbstractTextDocumentLayout::update, this, schedule);
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, schedule);
  connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, schedule);
  // The view's base classes still send it events as they destroy it, when
  // it is no longer a text view: the filters go before that.
  viewportFilter_.install(*this, *view->viewport());
  viewportFilter_.removeWhen(view, &BlockTextView::tearingDown);
  viewFilter_.install(*this, *view);
  viewFilter_.removeWhen(view, &BlockTextView::tearingDown);
  // From here on the methods that test view_ return early, while the view is still being taken
  // apart.
  connect(view, &BlockTextView::tearingDown, this, [this] { view_ = nullptr; });
  refresh_->schedule();
}

// Watches two objects: the view for keyboard focus, the viewport for size, showing and window
// activation.
bool EditorControls::eventFilter(QObject* watched, QEvent* event) {
  // The gutter follows the caret's block while the keyboard is here; the
  // caret shows only then.
  if (view_ && watched == view_.data() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    updateGutterControls();
    caret_->update(false);
  }
  if (view_ && watched == view_->viewport()) {
    switch (event->type()) {
    case QEvent::Resize:
    // A new size can wrap lines differently and move the blocks, so every control is placed again;
    // activation concerns the caret alone.
    case QEvent::Show: refresh_->schedule(); break;
    case QEvent::ActivationChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: caret_->update(false); break;
    default: break;
    }
  }
  // Events are only observed: QObject::eventFilter returns false, so each still reaches its
  // widget.
  return QObject::eventFilter(watched, event);
}

Appearance EditorControls::appearance() const {
  // Without a view the light appearance is used.
  return view_ && view_->appearance().dark ? Appearance::dark : Appearance::light;
}

bool EditorControls::increasedContrast() const {
  return view_ && view_->appearance().increasedContrast;
}

void EditorControls::applyEditorFocus() {
  if (!view_) return;
  // The handle is weak, so the editor behind it may be gone; the lock keeps it alive during the
  // call.
  if (const std::shared_ptr<FocusableEditor> editor = view_->focusHandle().lock()) editor->applyEditorFocus();
}

void EditorControls::pointerEnteredControl(const QString& id) {
  // Set even when the hovered block stays the same, and before the gutter update that
  // setHoveredBlock may run.
  pointerInside_ = true;
  setHoveredBlock(id);
}

void EditorControls::setHoveredBlock(const std::optional<QString>& id) {
  // Moving within one block ends here, so the gutter is updated only when the block changes; an
  // empty id means that none is hovered.
  if (id == hoveredBlock_) return;
  hoveredBlock_ = id;
  updateGutterControls();
}

void EditorControls::updateGutterControls() {
  if (gutter_) gutter_->update();
}

void EditorControls::addAccessibleElements(ElementGroup group, ElementPlace place) {
  // Keeps the groups sorted by place and puts a new one after those of the same place, so equal
  // places keep the order in which they were added.
  const auto after = std::ranges::upper_bound(elementGroups_, place, {}, [](const auto& each) { return each.first; });
  elementGroups_.emplace(after, place, std::move(group));
}

void EditorControls::forEachOverlayButton(const std::function<void(EditorControlButton&)>& visit) const {
  // One test covers the tasks and the gutter too, since attach creates them together with the
  // check boxes.
  if (!checkboxes_) return;
  checkboxes_->boxes().forEach([&](const QString&, EditorControlButton& box) { visit(box); });
  tasks_->dateButtons().forEach([&](const QString&, EditorControlButton& button) { visit(button); });
  for (const ButtonGroup& group : buttonGroups_) group(visit);
  // These three may not exist yet, so each pointer is tested. Their position at the end fixes
  // their order for assistive technology.
  for (EditorControlButton* button : {gutter_->insertButton(), gutter_->handleButton(), tasks_->planButton()})
    if (button) visit(*button);
}

void EditorControls::pointerMovedOverControls(std::optional<QPointF> point) {
  // Hooks run in the order they were added, and each also receives the empty point.
  for (const auto& hook : pointerHooks_) hook(point);
}

// Checks that editing is allowed, ends a running composition, closes other pop-ups, and only then
// looks up the block and presents the menu. The order matters: the composition's text has to be in
// the document before commands act on it.
void EditorControls::showEditorCommands(const QString& blockID, EditorCommandPage page,
                                        const std::optional<std::vector<QString>>& selection) {
  BlockTextView* view = view_;
  BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
  if (!editor || view->isReadOnly() || editor->store().readOnly() || editor->taskEditing) return;
  if (view->hasMarkedText()) view->commitMarkedText();
  view->dismissAllCommands();
  // Read after the composition has ended, so the id is checked against the block list as it then
  // stands; a block that is gone opens no menu.
  const std::vector<Block>& blocks = editor->lastBlocks();
  if (std::ranges::none_of(blocks, [&](const Block& block) { return block.id == blockID; })) return;
  // Without a presenter menuBlockID_ must stay unset, as no menu would ever close and clear it.
  if (!presentEditorCommands_) return;
  // Set before the repaint, the gutter update and the presenter, so all of them find the new
  // block; editorCommandsClosed undoes it.
  menuBlockID_ = blockID;
  view->viewport()->update();
  updateGutterControls();
  presentEditorCommands_(blockID, page, selection);
}

void EditorControls::showEditorCommands(const QString& blockID, const std::vector<QString>& selection) {
  // An empty list is passed on as no selection at all, not as a selection of zero blocks.
  showEditorCommands(blockID, EditorCommandPage::actions,
                     selection.empty() ? std::nullopt : std::optional<std::vector<QString>>(selection));
}

void EditorControls::editorCommandsClosed() {
  // Cleared before the repaint and the gutter update, so neither still finds the closed menu's
  // block.
  menuBlockID_.reset();
  if (view_) view_->viewport()->update();
  updateGutterControls();
}

void EditorControls::synchronizePickers() {
  if (popups_) popups_->synchronizePickers();
  if (links_) links_->synchronizePickers();
}

void EditorControls::dismissAllCommands() {
  closePopups(&EditorNeighbours::dismissAllCommands);
}

void EditorControls::dismissCommandsForRedraw() {
  closePopups(&EditorNeighbours::dismissCommandsForRedraw);
}

// Shared by the two dismissals above, which differ only in the method called on the pickers; the
// link layer is dismissed fully either way. The format bar closes too, unless its own menu is
// open.
void EditorControls::closePopups(void (EditorNeighbours::*closePickers)()) {
  if (links_) links_->dismissAllCommands();
  if (popups_) (popups_->*closePickers)();
  closeFormatBarForOthers();
  // A date picker holding the keyboard outlives the editor's pop-ups.
  if (closeDatePicker_) closeDatePicker_(true);
}

void EditorControls::editorFocusLost() {
  // As dismissAllCommands, except that the pickers keep a palette whose own
  // field took the keyboard.
  if (formatBar_ && !formatBar_->menuOpen()) formatBar_->close();
  // The link layer and the pickers are told of the loss rather than dismissed, so each decides
  // what stays open.
  if (links_) links_->editorFocusLost();
  if (popups_) popups_->editorFocusLost();
  if (closeDatePicker_) closeDatePicker_(true);
}

bool EditorControls::handlePopupKey(QKeyEvent& event) {
  // The link pop-up sees each key before the pickers.
  if (links_ && links_->handlePopupKey(event)) return true;
  // False means that nobody used the key, so the caller can handle it as ordinary input.
  return popups_ && popups_->handlePopupKey(event);
}

void EditorControls::beginMentions(qsizetype location, const QString& blockID) {
  if (links_) links_->beginMentions(location, blockID);
}

std::optional<TextRange> EditorControls::mentionQueryRange() const {
  return links_ ? links_->mentionQueryRange() : std::nullopt;
}

void EditorControls::dismissLinkPopover() {
  if (links_) links_->dismissLinkPopover();
}

void EditorControls::showLinkEditor(TextRange range) {
  if (links_) links_->showLinkEditor(range);
}

void EditorControls::showPastedLinks(TextRange range, const std::vector<TextRange>& links) {
  if (links_) links_->showPastedLinks(range, links);
}

EditorLinkEditing::TitleLookup EditorControls::localLinkTitle() const {
  // Holds a copy of view_ instead of this, and looks up view and coordinator at each call, so the
  // lookup does not depend on this object and reads the collection as it is when asked.
  return [view = view_](const QString& url) -> std::optional<QString> {
    if (!view || !view->owner()) return std::nullopt;
    return LinkTargets::localWritingLinkTitle(view->owner()->store().archive().collection, url);
  };
}

EditorLinkEditing::TitleLookup EditorControls::fetchedLinkTitle() const {
  return [view = view_](const QString& url) -> std::optional<QString> {
    if (!view || !view->owner()) return std::nullopt;
    // Only looks at what is already there: no previews for this store, no entry for the address,
    // or an entry without a title all give no title.
    const LinkPreviews* previews = LinkPreviews::find(view->owner()->store());
    const LinkMetadataEntry* entry = previews ? previews->metadata().entry(url) : nullptr;
    return entry ? entry->title : std::nullopt;
  };
}

void EditorControls::removeLink(TextRange range, bool showURL) {
  // Both lookups are handed over, the one for local links before the one for fetched titles.
  if (view_) EditorLinkEditing::removeLink(*view_, range, showURL, localLinkTitle(), fetchedLinkTitle());
}

void EditorControls::showLinkTitles(TextRange range) {
  if (!view_) return;
  const TextRange selected = view_->selectedTextRange();
  // A selection wins over the range passed in: with 5 characters selected at 10, a range of 3 at 2
  // is ignored. The range counts only when nothing is selected.
  EditorLinkEditing::showTitles(*view_, selected.length > 0 ? selected : range, std::nullopt);
}

void EditorControls::openSlashPicker(const QString& blockID) {
  if (popups_) popups_->openSlashPicker(blockID);
}

std::optional<std::vector<QString>> EditorControls::commandScopeIDs() const {
  // No scope is reported when there are no pickers, the same answer as for pickers without one.
  return popups_ ? popups_->commandScopeIDs() : std::nullopt;
}

bool EditorControls::offersEditorCommands(const QString& blockID, EditorCommandPage page,
                                          const std::vector<QString>& selection) const {
  // Without pickers nothing is offered.
  return popups_ && popups_->offersEditorCommands(blockID, page, selection);
}

void EditorControls::updateControls() {
  // Runs the refresh directly, where the signals connected in attach only schedule one.
  if (refresh_) refresh_->run();
}

void EditorControls::refreshFormatBar() {
  // The end of every render: the caret stands where the text now puts it.
  if (caret_) caret_->update(true);
  // Comes after the caret, once the render has settled the text and the selection the bar
  // describes.
  if (formatBar_) formatBar_->refreshSelection();
}

void EditorControls::showFormatBar() {
  if (formatBar_) formatBar_->show();
}

void EditorControls::closeFormatPopover() {
  // Closes the bar even with its menu open, unlike closeFormatBarForOthers.
  if (formatBar_) formatBar_->close();
}

void EditorControls::closeFormatBarForOthers() {
  // An open menu belongs to the bar, so other pop-ups closing must not take the bar away beneath
  // it.
  if (formatBar_ && !formatBar_->menuOpen()) formatBar_->close();
}

bool EditorControls::formatPopoverShown() const {
  // Before attach there is no bar, which counts as not shown.
  return formatBar_ && formatBar_->isShown();
}

void EditorControls::showWritingColors() {
  // The flag picks the menu: false for text colours, true for highlights.
  if (formatBar_) formatBar_->showColorMenu(false);
}

void EditorControls::showWritingHighlights() {
  if (formatBar_) formatBar_->showColorMenu(true);
}

void EditorControls::clearWritingFormatting() {
  if (formatBar_) formatBar_->clearWritingFormatting();
}

void EditorControls::paintBehindText(QPainter& painter, const QRectF& dirty) {
  // The dirty rectangle is passed on unchanged; without a view nothing is painted, as during
  // teardown.
  if (view_) PagePainter::paint(painter, *view_, dirty);
}

} // namespace velmora
