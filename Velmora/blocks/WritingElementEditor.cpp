/*
 * Shows a pop-up under one block and writes its edited file, web address, caption or LaTeX source
 * back to the document. present() places it; apply() reads the fields and goes through the
 * typesetter for a formula, through a file copy for a chosen file, or straight on, and each path
 * ends in commit(). Because the document may change during those waits, editableOwner() is asked
 * again after each one. importGeneration_ numbers the requests so that late answers are dropped,
 * and finished_ marks an edit that may no longer write.
 */
#include "Velmora/blocks/WritingElementEditor.h"

#include "Velmora/blocks/WritingEquationRenderer.h"
#include "Velmora/blocks/WritingEquations.h"
#include "Velmora/blocks/WritingFileImport.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/FloatingShadow.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/controls/OverlayGeometry.h"
#include "Velmora/store/AppStore.h"

#include "core/foundation/NextTurn.h"
#include "core/model/Availability.h"
#include "core/model/TaskMetadata.h"
#include "core/model/WritingStructure.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace velmora {

const QString WritingElementEditor::kAddressMessage = QStringLiteral("Enter a complete http or https address.");

namespace {

Q_LOGGING_CATEGORY(elementEditorLog, "velmora.blocks", QtWarningMsg)

QString fileFilterOf(BlockKind kind) {
  switch (kind) {
  case BlockKind::image:
    return QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.tif *.tiff *.heic *.svg)");
  case BlockKind::video: return QStringLiteral("Movies (*.mp4 *.mov *.m4v *.webm *.mkv *.avi)");
  case BlockKind::audio: return QStringLiteral("Audio (*.mp3 *.m4a *.wav *.aac *.flac *.ogg *.opus)");
  case BlockKind::pdf: return QStringLiteral("PDF documents (*.pdf)");
  default: return QString();
  }
}

// Chosen from the block's kind alone; the address is not contacted to learn its real type.
QString remoteMimeType(BlockKind kind) {
  switch (kind) {
  case BlockKind::image: return QStringLiteral("image/*");
  case BlockKind::video: return QStringLiteral("video/*");
  case BlockKind::audio: return QStringLiteral("audio/*");
  default: return QStringLiteral("text/html");
  }
}

// Matches the kind as well as the id, so a block turned into another kind counts as gone. The
// pointer leads into the owner's list: use it before that list changes.
const Block* shownBlock(const BlockEditorCoordinator& owner, const Block& block) {
  for (const Block& shown : owner.lastBlocks())
    if (shown.id == block.id && shown.kind == block.kind) return &shown;
  return nullptr;
}

} // namespace

// Keeps a copy of the block as it was on opening, and the store and ref it belonged to, for
// editableOwner() to compare with later. Which fields exist depends on the kind, so the other
// methods test the field pointers before use. The pop-up deletes itself on close, which is why
// callbacks that may outlive it hold a QPointer.
WritingElementEditor::WritingElementEditor(BlockTextView& editor, const Block& block, Appearance appearance)
    : FloatingContentView(appearance, nullptr), editor_(&editor), block_(block) {
  setObjectName(QStringLiteral("writing-element-editor"));
  setAttribute(Qt::WA_DeleteOnClose);
  if (BlockEditorCoordinator* owner = editor.owner()) {
    originalStore_ = &owner->store();
    originalRef_ = owner->ref();
  }
  // The default chooser, held in a member so that another can take its place. open() returns at
  // once; the answer comes through `done`, with no value when the panel was cancelled.
  fileChooser = [](QWidget* window, const QString& title, const QString& filter,
                   std::function<void(std::optional<QString>)> done) {
    auto* panel = new QFileDialog(window, title, QString(), filter);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, done](int result) {
      const QStringList chosen = panel->selectedFiles();
      done(result == QDialog::Accepted && !chosen.isEmpty() ? std::optional<QString>(chosen.front()) : std::nullopt);
    });
    panel->open();
  };

  const QColor secondary = [&] {
    QColor color = primaryLabelColor(appearance);
    color.setAlphaF(0.6f);
    return color;
  }();
  const auto smallLabel = [&](const QString& text) {
    auto* label = new QLabel(text, this);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondary);
    label->setPalette(palette);
    return label;
  };

  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(18, 18, 18, 18);
  stack->setSpacing(12);
  auto* title = new QLabel(label(block.kind), this);
  QFont titleFont = title->font();
  titleFont.setPixelSize(14);
  titleFont.setWeight(QFont::DemiBold);
  title->setFont(titleFont);
  stack->addWidget(title);

  if (isMedia(block.kind)) {
    choose_ = new QPushButton(block.media ? QStringLiteral("Replace file…") : QStringLiteral("Choose file…"), this);
    connect(choose_, &QPushButton::clicked, this, &WritingElementEditor::chooseFile);
    stack->addWidget(choose_, 0, Qt::AlignLeft);
    // Only a stored file is named here; media from the web shows in the address field instead.
    fileLabel_ = smallLabel(block.media && block.media->assetID ? block.media->name : QString());
    fileLabel_->setVisible(!fileLabel_->text().isEmpty());
    stack->addWidget(fileLabel_);
  }
  if (block.kind == BlockKind::contents) {
    stack->addWidget(smallLabel(QStringLiteral("Headings in this thought appear here automatically.")));
  } else if (block.kind == BlockKind::equation) {
    stack->addWidget(smallLabel(QStringLiteral("LaTeX")));
    source_ = new QPlainTextEdit(this);
    source_->setPlainText(block.text);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    source_->setFont(mono);
    source_->setFixedHeight(100);
    source_->setAccessibleName(QStringLiteral("LaTeX source"));
    stack->addWidget(source_);
  } else {
    address_ = new QLineEdit(this);
    address_->setText(block.media && block.media->remoteURL ? *block.media->remoteURL : QString());
    address_->setPlaceholderText(QStringLiteral("https://…"));
    address_->setAccessibleName(QStringLiteral("Web address"));
    // Connected after the field is filled: addressChanged() uses error_, which is made further
    // down.
    connect(address_, &QLineEdit::textChanged, this, &WritingElementEditor::addressChanged);
    connect(address_, &QLineEdit::returnPressed, this, &WritingElementEditor::apply);
    stack->addWidget(address_);
    caption_ = new QLineEdit(this);
    caption_->setText(block.text);
    const bool bookmark = block.kind == BlockKind::bookmark;
    caption_->setPlaceholderText(bookmark ? QStringLiteral("Label (optional)") : QStringLiteral("Caption (optional)"));
    caption_->setAccessibleName(bookmark ? QStringLiteral("Label") : QStringLiteral("Caption"));
    connect(caption_, &QLineEdit::textChanged, this, [this] { error_->hide(); });
    connect(caption_, &QLineEdit::returnPressed, this, &WritingElementEditor::apply);
    stack->addWidget(caption_);
  }
  error_ = smallLabel(QString());
  QPalette red = error_->palette();
  red.setColor(QPalette::WindowText, QColor(0xd7, 0x37, 0x2f));
  error_->setPalette(red);
  error_->hide();
  stack->addWidget(error_);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  save_ = new QPushButton(QStringLiteral("Apply"), this);
  save_->setDefault(true);
  connect(cancel_, &QPushButton::clicked, this, &WritingElementEditor::cancelDraft);
  connect(save_, &QPushButton::clicked, this, &WritingElementEditor::apply);
  buttons->addWidget(cancel_);
  buttons->addWidget(save_);
  stack->addLayout(buttons);
  setFixedWidth(350);
}

WritingElementEditor::~WritingElementEditor() = default;

// The one test of whether this pop-up may still write. It gives the owner only while the editor
// and store are writable, the editor still shows the same content from the same store, and the
// block is still there with its kind and available. Otherwise it gives null, and callers must
// write nothing.
BlockEditorCoordinator* WritingElementEditor::editableOwner() const {
  if (finished_ || !editor_ || editor_->isReadOnly()) return nullptr;
  BlockEditorCoordinator* owner = editor_->owner();
  if (!owner || owner->store().readOnly() || &owner->store() != originalStore_.data()) return nullptr;
  if (!originalRef_ || !(owner->ref() == *originalRef_)) return nullptr;
  if (!owner->hasCurrentStoredContent() || !shownBlock(*owner, block_)) return nullptr;
  if (!isAvailable(owner->store().archive().collection, ContentRef::block(block_.id))) return nullptr;
  return owner;
}

// Also brings the pop-up back after the file panel or a typeset answer, so it has to work
// repeatedly. Returns false, showing nothing, when the block cannot be edited or has no line on
// screen to stand under; callers then close the edit.
bool WritingElementEditor::present() {
  BlockEditorCoordinator* owner = editableOwner();
  QWidget* window = editor_ ? editor_->window() : nullptr;
  if (!owner || !window || !editor_->isVisible()) return false;
  const OverlayGeometry geometry(*editor_);
  const std::optional<QRectF> line = geometry.lineRect(block_.id);
  if (!line) return false;
  // A panel of the editor's window, like the other pop-ups over the text.
  if (parentWidget() != window) {
    setParent(window);
    liftOffPage(*this);
  }
  // The size must be settled first, as the placement below uses width() and height().
  adjustSize();
  const QRectF shown = geometry.toViewport(*line);
  QPoint at = editor_->viewport()->mapTo(window, QPoint(int(shown.left()), int(shown.bottom()) + 4));
  const QRect room = window->rect().adjusted(8, 8, -8, -8);
  // In a window 800 wide the room runs from 8 to 791, so a pop-up 350 wide starts at 441 at most.
  // The inner max keeps the upper bound from falling below the lower one in a narrow window, which
  // std::clamp does not allow.
  at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
  // Without room below, it goes above the line. For a line from 500 to 520 and a height of 200, y
  // changes from 524 to 524 - 200 - 20 - 8 = 296, so the pop-up ends 4 above the line.
  if (at.y() + height() > room.bottom()) at.setY(std::max(room.top(), at.y() - height() - int(shown.height()) - 8));
  move(at);
  raise();
  show();
  // Qt keeps a filter once per object, so presenting again does not make it run twice.
  qApp->installEventFilter(this);
  focusInput();
  sayWhereApplyIs();
  // Opened from a picker's command, the picker hands the keyboard back to the
  // text as it closes, after this: the field takes it again on the next turn.
  onNextTurn(this, [this] {
    if (isVisible() && !isAncestorOf(QApplication::focusWidget())) focusInput();
  });
  return true;
}

bool WritingElementEditor::eventFilter(QObject* watched, QEvent* event) {
  // A press anywhere else closes the pop-up (and goes on to its target).
  if (event->type() == QEvent::MouseButtonPress && isVisible() && !choosingFile_) {
    auto* target = qobject_cast<QWidget*>(watched);
    if (target && target != this && !isAncestorOf(target) && target->window() == window()) {
      // Queued, so that the pop-up does not close in the middle of the press's delivery. Presses
      // in other windows do not count.
      QMetaObject::invokeMethod(
          this, [this] { closeEditing(); }, Qt::QueuedConnection);
    }
  }
  return FloatingContentView::eventFilter(watched, event);
}

// With a file or media already there the caption is the likelier thing to edit, so the address
// gets the keyboard only when there is none. A contents block has no field to focus.
void WritingElementEditor::focusInput() {
  if (source_)
    source_->setFocus(Qt::PopupFocusReason);
  else if ((selectedFile_ || block_.media) && caption_)
    caption_->setFocus(Qt::PopupFocusReason);
  else if (address_)
    address_->setFocus(Qt::PopupFocusReason);
}

// An address and a chosen file exclude each other: typing an address forgets the file. Emptying
// the field shows the stored file's name again, read from the block as it is now rather than as it
// was on opening.
void WritingElementEditor::addressChanged() {
  if (!address_->text().isEmpty()) {
    selectedFile_.reset();
    if (fileLabel_) fileLabel_->hide();
  } else if (!selectedFile_ && fileLabel_) {
    const BlockEditorCoordinator* owner = editableOwner();
    const Block* current = owner ? shownBlock(*owner, block_) : nullptr;
    const bool stored = current && current->media && current->media->assetID;
    fileLabel_->setText(stored ? current->media->name : QString());
    fileLabel_->setVisible(stored);
  }
  error_->hide();
  adjustSize();
}

void WritingElementEditor::showError(const QString& text) {
  qCInfo(elementEditorLog, "element editor of %s says: %s", qUtf8Printable(block_.id), qUtf8Printable(text));
  error_->setText(text);
  error_->show();
  adjustSize();
  // The error line moves the buttons down.
  sayWhereApplyIs();
}

void WritingElementEditor::sayWhereApplyIs() const {
  // The category starts at warnings, so the position is worked out only when info messages are
  // switched on.
  if (!elementEditorLog().isInfoEnabled() || !save_->window()) return;
  const QPoint apply = save_->mapTo(save_->window(), save_->rect().center());
  qCInfo(elementEditorLog, "element editor of %s: apply at %d,%d in the window", qUtf8Printable(block_.id), apply.x(),
         apply.y());
}

// Cancel stays enabled, so a running copy can be abandoned. Some of these controls are null,
// depending on the block's kind.
void WritingElementEditor::setImporting(bool importing) {
  importing_ = importing;
  for (QWidget* control : {static_cast<QWidget*>(save_), static_cast<QWidget*>(choose_),
                           static_cast<QWidget*>(address_), static_cast<QWidget*>(caption_)})
    if (control) control->setEnabled(!importing);
  save_->setText(importing ? QStringLiteral("Adding…") : QStringLiteral("Apply"));
}

// Does nothing while a copy runs or when the block can no longer be edited, so a second press
// cannot start a second copy.
void WritingElementEditor::apply() {
  BlockEditorCoordinator* owner = editableOwner();
  if (importing_ || !owner) return;
  qCInfo(elementEditorLog, "element editor of %s: applying", qUtf8Printable(block_.id));
  error_->hide();
  // A contents block has neither field; its own text stands in and counts as unchanged.
  const QString written = source_ ? source_->toPlainText() : caption_ ? caption_->text() : block_.text;

  if (block_.kind == BlockKind::equation) {
    if (const std::optional<QString> refused = WritingEquations::limitError(written)) {
      showError(*refused);
      source_->setFocus();
      return;
    }
    // Without a typesetter, or with a blank formula, there is nothing to wait for and the text is
    // written at once.
    if (equations_ && !WritingEquations::isBlank(written)) {
      // The formula is typeset before it is written. Until the answer comes
      // the pop-up steps aside and the keyboard is back in the writing, so
      // what is typed on after Apply lands there, as after any Apply; a
      // formula the typesetter refuses brings the pop-up back with its
      // words. An answer for an older Apply or a closed pop-up is dropped.
      const int generation = ++importGeneration_;
      QPointer<WritingElementEditor> self(this);
      // Set before check(), which may answer inside the call. typesetAnswered() then clears it,
      // and the pop-up is not hidden below. While set, it also keeps hideEvent() from ending the
      // edit.
      awaitingTypeset_ = true;
      equations_->check(written, [self, generation, written](const WritingEquationRenderer::Rendering& answer) {
        if (self) self->typesetAnswered(generation, written, answer.error);
      });
      // A formula typeset before has been answered already.
      if (awaitingTypeset_) {
        hide();
        if (editor_) editor_->setFocus(Qt::OtherFocusReason);
      }
      return;
    }
  }
  applyChecked(written, *owner);
}

// Takes the typesetter's answer, which may find the pop-up hidden or still visible. An accepted
// formula is written without showing the pop-up again; a refused one needs it back for the
// message.
void WritingElementEditor::typesetAnswered(int generation, const QString& written,
                                           const std::optional<QString>& refusal) {
  if (generation != importGeneration_ || finished_) return;
  awaitingTypeset_ = false;
  // True when the pop-up is on screen, presented again if need be. If it cannot be shown the edit
  // is closed, as a hidden pop-up would have no way back.
  const auto shownAgain = [this] {
    if (isVisible() || present()) return true;
    closeEditing();
    return false;
  };
  // The answer is about other text than the field now holds, so nothing is written and the draft
  // waits for another Apply.
  if (!source_ || source_->toPlainText() != written) {
    shownAgain();
    return;
  }
  if (refusal) {
    if (!shownAgain()) return;
    showError(*refusal);
    source_->setFocus();
    return;
  }
  // Asked anew, since the owner found by apply() may be gone or read-only by now.
  if (BlockEditorCoordinator* current = editableOwner())
    applyChecked(written, *current);
  else if (!isVisible())
    closeEditing();
}

// Needs an owner that editableOwner() has just returned. A chosen file goes first and is committed
// later by finishCopy(); an address is committed before this returns.
void WritingElementEditor::applyChecked(const QString& written, BlockEditorCoordinator& checkedOwner) {
  BlockEditorCoordinator* owner = &checkedOwner;
  // No value means that the text was not edited here, so commit() leaves the block's present text
  // alone, even if it changed since the pop-up opened.
  const std::optional<QString> text = written != block_.text ? std::optional<QString>(written) : std::nullopt;
  if (selectedFile_) {
    AppStore& store = owner->store();
    setImporting(true);
    // The copy's answer carries this number; closing the pop-up raises it, and the answer is then
    // ignored.
    const int generation = ++importGeneration_;
    const QString file = *selectedFile_;
    // The answer comes on a later turn of the event loop, also when the copy
    // is done before the receiver is attached: a fast copy never commits
    // inside Apply, so closing right after Apply keeps or drops the file
    // whatever the worker's speed.
    WritingFileImport::of(store)
        .copy(file, WritingFileImport::typeOf(file).mimeType)
        .then(this, [this, generation, text,
                     ownerBefore = owner](const std::expected<WritingMedia, WritingAssetError>& result) {
          finishCopy(generation, text, ownerBefore, result);
        });
    return;
  }

  // Starts from the media the block has now, so editing only the caption does not bring back media
  // from when the pop-up opened.
  const Block* current = shownBlock(*owner, block_);
  SharedOptional<WritingMedia> media = current ? current->media : block_.media;
  if (address_) {
    const QString typed = address_->text().trimmed();
    const QString before = block_.media && block_.media->remoteURL ? *block_.media->remoteURL : QString();
    // Compared with the address on opening. For a stored file both are empty, so an untouched
    // field does not remove the file.
    if (typed != before) {
      if (typed.isEmpty()) {
        // Emptying the field removes only media from the web.
        if (media && media->remoteURL) media = std::nullopt;
      } else {
        WritingMedia web;
        web.remoteURL = typed;
        const QUrl url(typed);
        // The host becomes the name shown for the link. Text without one still gets a name, and
        // isValid() then decides whether it is accepted.
        web.name = url.isValid() && !url.host().isEmpty() ? url.host() : QStringLiteral("Link");
        web.mimeType = remoteMimeType(block_.kind);
        // A refused address leaves the pop-up open with nothing written, not even a changed
        // caption.
        if (!web.isValid()) {
          showError(kAddressMessage);
          address_->setFocus();
          return;
        }
        media = web;
      }
    }
  }
  commit(text, media, *owner);
}

void WritingElementEditor::finishCopy(int generation, const std::optional<QString>& text,
                                      BlockEditorCoordinator* ownerBefore,
                                      const std::expected<WritingMedia, WritingAssetError>& copied) {
  // Comes before the tests, so the controls work again however the copy ended.
  setImporting(false);
  if (generation != importGeneration_) return;
  // The chosen file stays selected after a failure, so Apply can try it again.
  if (!copied) {
    showError(copied.error().description());
    return;
  }
  BlockEditorCoordinator* current = editableOwner();
  // `ownerBefore` is only compared, never used: it may no longer exist after the wait.
  if (!current || current != ownerBefore) return;
  commit(text, *copied, *current);
}

// The single place where the document is changed. It edits a copy of the owner's blocks, finds its
// block there by id and kind, and gives up without a change when the list is empty or the block is
// gone.
void WritingElementEditor::commit(const std::optional<QString>& text, const SharedOptional<WritingMedia>& media,
                                  BlockEditorCoordinator& owner) {
  // A copy, since rendering may replace the owner's list while the old blocks are still needed for
  // comparing and for persist().
  const std::vector<Block> previous = owner.lastBlocks();
  if (previous.empty()) return;
  std::vector<Block> blocks = previous;
  const auto target = std::find_if(blocks.begin(), blocks.end(),
                                   [&](const Block& b) { return b.id == block_.id && b.kind == block_.kind; });
  if (target == blocks.end()) return;
  if (block_.kind != BlockKind::contents) {
    if (text && *text != target->text) {
      target->text = *text;
      // The marks belonged to the old text, so new text starts without them.
      target->marks.clear();
    }
    if (block_.kind != BlockKind::equation) target->media = media;
  }
  // Closing only schedules the deletion, so block_ can still be read below.
  closeEditing();
  // Applying without a change writes nothing and leaves no undo step.
  if (blocks == previous) {
    owner.textView()->setFocus();
    return;
  }
  const QString undoLabel = QStringLiteral("Edit ") + label(block_.kind).toLower();
  // Folded content is put back before the task metadata is worked out, so that step sees the full
  // list.
  blocks = WritingStructure::retainingFoldedContent(std::move(blocks), previous, owner.collapsedBlocks());
  AppStore& store = owner.store();
  blocks = preservingTaskMetadata(store.archive().collection, std::move(blocks), store.clock().now(), true);
  // Stored only when the editor took the new blocks, so the two do not drift apart.
  if (owner.render(blocks, true, {}, true)) owner.persist(blocks, previous, undoLabel, false);
  if (owner.textView()) owner.textView()->setFocus();
}

// Ends the edit for good. The flag and the number are set here as well as in hideEvent(), because
// a pop-up that has stepped aside is already hidden and close() then brings no hide event.
void WritingElementEditor::closeEditing() {
  finished_ = true;
  ++importGeneration_;
  close();
}

void WritingElementEditor::cancelDraft() {
  // Worked out before closing. The keyboard goes back only if the editor still shows the content
  // the pop-up was opened on.
  const bool returnFocus = editor_ && editor_->owner() && originalRef_ && editor_->owner()->ref() == *originalRef_;
  closeEditing();
  if (returnFocus) editor_->setFocus();
}

void WritingElementEditor::chooseFile() {
  if (importing_ || !editableOwner() || !editor_ || !editor_->window()) return;
  // Must be set before hide(), or hideEvent() would take the step aside for the end of the edit.
  choosingFile_ = true;
  hide();
  QPointer<WritingElementEditor> self(this);
  fileChooser(editor_->window(), QStringLiteral("Choose ") + label(block_.kind).toLower(), fileFilterOf(block_.kind),
              [self](std::optional<QString> file) {
                if (!self) return;
                self->choosingFile_ = false;
                if (!self->editableOwner()) {
                  self->finished_ = true;
                  self->close();
                  return;
                }
                // A cancelled panel passes no file, which changes nothing; the pop-up returns with
                // its draft either way.
                self->acceptFileSelection(file);
                if (!self->present()) self->closeEditing();
              });
}

void WritingElementEditor::acceptFileSelection(const std::optional<QString>& file) {
  if (!file || importing_ || !editableOwner()) return;
  // Only remembered here. The copy starts on Apply, so cancelling the pop-up before that copies
  // nothing.
  selectedFile_ = file;
  if (address_) {
    // Keeps addressChanged() from running while the choice is only half made.
    const QSignalBlocker quiet(address_);
    address_->clear();
  }
  if (fileLabel_) {
    fileLabel_->setText(QFileInfo(*file).fileName());
    fileLabel_->show();
  }
  error_->hide();
  if (choose_) choose_->setText(QStringLiteral("Replace file…"));
  adjustSize();
  qCInfo(elementEditorLog, "element editor of %s: file %s chosen", qUtf8Printable(block_.id),
         qUtf8Printable(QFileInfo(*file).fileName()));
}

void WritingElementEditor::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    cancelDraft();
    return;
  }
  // With a LaTeX field Return does not apply, as a formula may have several lines.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !source_) {
    apply();
    return;
  }
  FloatingContentView::keyPressEvent(event);
}

// Covers hiding that does not come from closeEditing(), such as the window itself being hidden:
// from then on editableOwner() gives null and late answers are dropped.
void WritingElementEditor::hideEvent(QHideEvent* event) {
  FloatingContentView::hideEvent(event);
  // A click outside ends the editing; stepping aside for the file panel or
  // while a formula is typeset does not.
  if (!choosingFile_ && !awaitingTypeset_) {
    finished_ = true;
    ++importGeneration_;
  }
}

} // namespace velmora
