// Building, updating and taking down an editor, and its focus rules.
//
// Focus rules: nothing happens unless the text view shows in a window,
// nothing covers it (obscured, find bar, pop-up) and no page or overlay is
// over the writing (search, settings, Trash, a browser page). Then, on the
// task screen only a task editor takes editing focus; otherwise a task
// editor does; otherwise the editor must show the session's focused content
// (off the canvas), and takes editing focus when the store's intent is
// editing, or the keyboard for reading (its selection collapsed) when not.
#include "Velmora/editor/BlockEditor.h"

#include "Velmora/editor/input/SpellUnderlines.h"
#include "Velmora/store/SharedSpelling.h"

#include "Velmora/editor/chips/DateMentionRefresh.h"
#include "Velmora/editor/chips/LinkChipRefresh.h"
#include "Velmora/links/LinkMetadataStore.h"
#include "Velmora/links/LinkPreviews.h"
#include "Velmora/store/LinkTargets.h"

#include "Velmora/editor/find/EditorReading.h"
#include "Velmora/store/AppStore.h"

#include "core/foundation/NextTurn.h"
#include "core/model/Availability.h"
#include "core/model/ContentSize.h"
#include "core/model/UnreadWriting.h"

#include <QLoggingCategory>
#include <QScrollBar>
#include <QTimeZone>

namespace velmora {

namespace {
// Off unless asked for ("velmora.editor.info=true" in QT_LOGGING_RULES):
// tests of the running program wait for the editor to take the keyboard.
Q_LOGGING_CATEGORY(editorLog, "velmora.editor", QtWarningMsg)
} // namespace

class BlockEditor::FocusHandle final : public FocusableEditor {
public:
  explicit FocusHandle(BlockEditor& editor) : editor_(&editor) {}

  std::optional<ContentRef> shownContent() const override {
    if (!editor_) return std::nullopt;
    return editor_->ref();
  }
  bool belongsTo(const AppStore& store) const override { return editor_ && &editor_->store_ == &store; }
  bool inKeyWindow() const override {
    return editor_ && editor_->textView_ && editor_->textView_->window()->isActiveWindow();
  }
  void applyEditorFocus() override {
    if (editor_) editor_->applyEditorFocus();
  }

private:
  QPointer<BlockEditor> editor_;
};

namespace {

PageOptions pageOptionsFor(const BlockEditorOptions& options) {
  return {options.compact, options.taskEditing, options.topInset.value_or(defaultTopInset(options.compact))};
}

} // namespace

BlockEditor::BlockEditor(AppStore& store, ContentRef ref, BlockEditorOptions options, QWidget* parent,
                         EditorNeighbours& neighbours)
    : QObject(parent),
      store_(store),
      neighbours_(neighbours),
      options_(std::move(options)),
      coordinator_(std::make_unique<Coordinator>(store, std::move(ref), neighbours)),
      focusHandle_(std::make_shared<FocusHandle>(*this)) {
  auto* view = new BlockTextView(options_.appearance, parent);
  textView_ = view;
  view->setPageOptions(pageOptionsFor(options_));
  view->setReadOnly(store_.readOnly());
  view->setAccessibilityObscured(options_.obscured);
  view->setAccessibleName(options_.taskEditing ? QStringLiteral("Task wording") : QStringLiteral("Thought body"));
  view->setFocusHandle(focusHandle_);
  if (SharedSpelling* spelling = store_.spelling()) view->spelling().share(*spelling);
  connect(view, &BlockTextView::shown, this, [this] {
    if (const std::optional<QString> token = std::exchange(focusWhenShown_, std::nullopt))
      carryOutFocus(*token, coordinator_->ref());
  });
  coordinator_->taskEditing = options_.taskEditing;
  coordinator_->setTextView(view);
  coordinator_->render(blocksToShow(true), false);
  applyReadOnly();
  coordinator_->noteShownRevision(store_.revisions().collection);
  coordinator_->reading().observe(*view);
  // Chips follow the clock: "Tomorrow" becomes "Today" at midnight.
  new DateMentionRefresh(
      view->document(),
      [clock = &store_.clock()] {
        return DateEnvironment{clock, QString::fromUtf8(QTimeZone::systemTimeZoneId()), QLocale()};
      },
      store_.delays(),
      [view = QPointer<BlockTextView>(view)] {
        if (!view) return;
        view->clearBlockFrames();
        view->viewport()->update();
      },
      view);
  // Link chips take fetched page titles and icons, and the titles of the
  // thoughts they link to.
  LinkPreviews* previews = LinkPreviews::find(store_);
  auto* links = new LinkChipRefresh(
      view->document(), previews ? &previews->metadata() : nullptr,
      [view = QPointer<BlockTextView>(view)] { return view ? view->writingWidth() : 300.0; },
      [store = &store_](const QString& url) {
        return LinkTargets::localWritingLinkTitle(store->archive().collection, url);
      },
      [view = QPointer<BlockTextView>(view)] {
        if (!view) return;
        view->clearBlockFrames();
        view->viewport()->update();
      },
      view);
  // A keystroke past the start of the writing changes no title a chip shows:
  // the chips' titles are read again only after other changes.
  connect(&store_, &AppStore::libraryChanged, this, [this, links = QPointer<LinkChipRefresh>(links)] {
    if (!links) return;
    const Collection& library = store_.archive().collection;
    const bool titlesKept =
        chipTitlesLibrary_ && this->ref().isThought() &&
        onlyUnreadWritingChanged(*chipTitlesLibrary_, library, this->ref().rawID, WritingReaders::titles);
    chipTitlesLibrary_ = library;
    if (!titlesKept) links->libraryChanged(store_.revisions().collection);
  });
  // Whether the page or the text has the keyboard shows in the caret.
  connect(&store_, &AppStore::editorRequestsChanged, this, [this] {
    if (!textView_ || detached_) return;
    textView_->viewport()->update();
    neighbours_.updateControls();
  });
  store_.editors().add(this);
  // The first update carries out the focus request standing now.
  update();
}

BlockEditor::~BlockEditor() {
  detach();
  delete textView_.data();
}

void BlockEditor::detach() {
  if (detached_) return;
  // A paste still landing in steps is stored whole before the editor goes.
  if (textView_) textView_->clipboard().finishLanding();
  detached_ = true;
  store_.editors().remove(this);
  if (textView_) textView_->closeDocumentFind(true, false);
  coordinator_->reading().stop();
  neighbours_.dismissAllCommands();
  // Nothing the text view still does (its document going) reaches the store.
  coordinator_->setTextView(nullptr);
  if (textView_) textView_->setReadOnly(true);
}

std::vector<Block> BlockEditor::storedBlocks(bool referenceChanged) const {
  const Collection& library = store_.archive().collection;
  const ContentRef& shown = coordinator_->ref();
  std::vector<Block> blocks = content(library, shown);
  const std::vector<Block>& own = coordinator_->lastBlocks();
  // An editor of one block in which the user made more blocks keeps showing
  // them, as long as the thought still holds them outside the Trash.
  if (!referenceChanged && shown.isBlock() && own.size() > 1) {
    if (const Thought* owner = source(library, shown)) {
      std::vector<Block> group;
      for (const Block& block : own) {
        const bool listed = std::ranges::find(owner->blocks, block.id) != owner->blocks.end();
        const Block* stored = library.blocks.find(block.id);
        if (listed && stored && !library.trashBlocks.find(block.id)) group.push_back(*stored);
      }
      if (!group.empty()) blocks = std::move(group);
    }
  }
  return blocks;
}

std::vector<Block> BlockEditor::blocksToShow(bool referenceChanged) {
  contentSize::ShownPart part = contentSize::shownPart(storedBlocks(referenceChanged));
  const std::optional<std::size_t> before = partOf_;
  partOf_.reset();
  if (!part.whole()) {
    partOf_ = part.blocks.size() + part.leftOut;
    if (referenceChanged || !before) {
      qCInfo(editorLog, "editor shows %zu of %zu blocks, %zu of them in part", part.blocks.size(), *partOf_, part.cut);
      store_.updateInterface([&](InterfaceState& ui) { ui.notice = partlyShownNotice(part); });
    }
  }
  coordinator_->setShowsPart(partOf_.has_value());
  return std::move(part.blocks);
}

void BlockEditor::applyReadOnly() {
  if (textView_)
    textView_->setReadOnly(store_.readOnly() || partOf_.has_value() || coordinator_->landingInSteps ||
                           textView_->clipboard().readingPaste());
}

QString BlockEditor::partlyShownNotice(const contentSize::ShownPart& part) {
  if (part.leftOut == 0)
    return QStringLiteral("This thought is too long to show whole: every block is shown, but paragraphs longer than "
                          "%L1 characters only in part, and it can\u2019t be changed here.")
        .arg(contentSize::kLongestParagraph);
  return QStringLiteral("This thought is too long to show whole: its first %L1 of %L2 blocks are shown, and it "
                        "can\u2019t be changed here.")
      .arg(part.blocks.size())
      .arg(part.blocks.size() + part.leftOut);
}

bool BlockEditor::coveredByPages() const {
  const InterfaceState& ui = store_.interface();
  return ui.showSearch || ui.showSettings || ui.showTrash || ui.browserDestination.has_value();
}

void BlockEditor::update(const ContentRef& ref, const BlockEditorOptions& options) {
  if (!textView_ || detached_) return;
  BlockTextView& view = *textView_;
  const BlockEditorOptions before = std::exchange(options_, options);
  coordinator_->taskEditing = options_.taskEditing;
  view.setPageOptions(pageOptionsFor(options_));
  view.setAccessibilityObscured(options_.obscured);
  if (!(before.appearance == options_.appearance)) view.setAppearance(options_.appearance);
  applyReadOnly();

  const InterfaceState& ui = store_.interface();
  if (ui.showSearch || ui.showSettings) {
    view.closeDocumentFind(true, false);
    neighbours_.dismissAllCommands();
  }

  const bool referenceChanged = ref != coordinator_->ref();
  if (referenceChanged) {
    // A paste under way lands in the writing it was made in first.
    view.clipboard().finishLanding();
    // The next find starts afresh; the place left is noted first.
    view.dropDocumentFind();
    coordinator_->reading().captureReadingPosition(true);
    coordinator_->reading().showReference();
    coordinator_->showReference(ref);
    coordinator_->render(blocksToShow(true), false);
    applyReadOnly();
    coordinator_->noteShownRevision(store_.revisions().collection);
  } else {
    // Nothing of the library moved since the editor last matched it (its
    // own edit moved it last, as typing does): nothing to compare.
    const bool unmoved = coordinator_->shownRevision() == store_.revisions().collection &&
                         coordinator_->historyRevision() == store_.transactions().editorHistoryRevision();
    // Mid-change (the store announced the editor's own step synchronously)
    // the next publication compares.
    if (!unmoved && !view.hasMarkedText() && !coordinator_->processingChange() && !coordinator_->rendering() &&
        !coordinator_->landingInSteps) {
      std::vector<Block> blocks = blocksToShow(false);
      if (blocks != coordinator_->lastBlocks()) coordinator_->render(std::move(blocks), true);
      applyReadOnly();
      coordinator_->noteShownRevision(store_.revisions().collection);
    }
  }
  neighbours_.updateControls();

  const std::optional<EditorRevealRequest>& reveal = ui.editorReveal;
  if (referenceChanged && !(reveal && reveal->ref == ref)) view.verticalScrollBar()->setValue(0);
  if (reveal && reveal->ref == coordinator_->ref() && reveal->id != revealToken_) {
    revealToken_ = reveal->id;
    const QString id = reveal->id;
    QPointer<BlockEditor> self(this);
    onNextTurn(this, [self, id] {
      if (!self || !self->textView_) return;
      const std::optional<EditorRevealRequest>& current = self->store_.interface().editorReveal;
      if (!current || current->id != id || current->ref != self->coordinator_->ref()) return;
      self->coordinator_->reading().restoreReadingPositionIfNeeded();
    });
  }

  // A restore or a reveal still waiting (a covering page has gone) is
  // tried again.
  coordinator_->reading().scheduleRestore();

  if (options_.compact && !options_.taskEditing) return;
  if (!referenceChanged && focusToken_ == ui.editorFocusToken) return;
  focusToken_ = ui.editorFocusToken;
  scheduleFocus(ui.editorFocusToken);
}

void BlockEditor::scheduleFocus(const QString& token) {
  QPointer<BlockEditor> self(this);
  const ContentRef shown = coordinator_->ref();
  onNextTurn(this, [self, token, shown] {
    if (self) self->carryOutFocus(token, shown);
  });
}

void BlockEditor::carryOutFocus(const QString& token, const ContentRef& shown) {
  if (!textView_ || detached_ || coordinator_->ref() != shown) return;
  const InterfaceState& ui = store_.interface();
  if (ui.editorFocusToken != token) return;
  if (ui.showSearch || ui.showSettings || (ui.browsingTasks && !options_.taskEditing)) return;
  if (!textView_->isVisible()) {
    focusWhenShown_ = token;
    return;
  }
  focusWhenShown_.reset();
  coordinator_->reading().restoreReadingPositionIfNeeded();
  applyEditorFocus();
}

void BlockEditor::takeEditingFocus() {
  store_.updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
  if (!textView_) return;
  textView_->setFocus(Qt::OtherFocusReason);
  qCInfo(editorLog, "editor took the keyboard for editing");
}

void BlockEditor::applyEditorFocus() {
  if (detached_ || !textView_ || !textView_->isVisible() || textView_->accessibilityObscured()) return;
  if (textView_->findBarOpen() || neighbours_.popoverShown() || coveredByPages()) return;
  const InterfaceState& ui = store_.interface();
  if (ui.browsingTasks) {
    if (options_.taskEditing) takeEditingFocus();
    return;
  }
  if (options_.taskEditing) {
    takeEditingFocus();
    return;
  }
  const AppSession& session = store_.archive().session;
  if (session.onCanvas || !session.focused || *session.focused != coordinator_->ref()) return;
  if (ui.editorFocusIntent == EditorFocusIntent::editing) {
    takeEditingFocus();
    return;
  }
  // Reading: the keyboard comes to the page, the selection collapsed.
  const TextRange selected = coordinator_->selectedRange();
  if (selected.length > 0) coordinator_->setSelectedRange({selected.location, 0});
  textView_->setFocus(Qt::OtherFocusReason);
  qCInfo(editorLog, "editor took the keyboard for reading");
}

void BlockEditor::captureReadingPosition(bool schedule) {
  if (!detached_) coordinator_->reading().captureReadingPosition(schedule);
}

void BlockEditor::restorePositionFromPresentation() {
  if (!detached_) coordinator_->reading().restoreFromPresentation();
}

void BlockEditor::closeFindBar(bool restoring, bool focus) {
  if (textView_) textView_->closeDocumentFind(restoring, focus);
}

void BlockEditor::keepPlaceAcrossRelayout() {
  if (!detached_) coordinator_->reading().keepPlaceAcrossRelayout();
}

void BlockEditor::commitMarkedText() {
  if (!textView_) return;
  textView_->commitMarkedText();
  textView_->clipboard().finishLanding();
}

void BlockEditor::holdShowing(bool held) {
  if (textView_) textView_->clipboard().holdShowing(held);
}

EditorCommandTarget* BlockEditor::commandTarget() {
  if (options_.taskEditing || detached_ || !textView_) return nullptr;
  return textView_.data();
}

bool BlockEditor::composing() const {
  return textView_ && textView_->hasMarkedText();
}

std::optional<ContentRef> BlockEditor::editedContent() const {
  // The window's focus widget stays its own while another window is in
  // front, as the place the keyboard goes back to. A page held for reading
  // has the keyboard too, but only to scroll: nobody writes in it.
  if (detached_ || !textView_ || textView_->window()->focusWidget() != textView_) return std::nullopt;
  if (!options_.taskEditing && store_.interface().editorFocusIntent != EditorFocusIntent::editing) return std::nullopt;
  return coordinator_->ref();
}

} // namespace velmora
