/*
 * Picks one block at a time, puts the insert button and the handle beside its first line, and
 * turns clicks into palette requests and drags into block drags. The update method drives this: it
 * makes the buttons when needed, gathers the candidates, lets the pure GutterRules functions
 * choose block and frames, and then updates the task controls. The choice is kept in
 * controlBlock_, which the click, hover and drag handlers read when they run, since the same two
 * buttons serve one block after another. A drag blocks inside beginBlockDrag until the drop and
 * ends with another update.
 */
#include "Velmora/editor/controls/GutterControls.h"

#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/clipboard/BlockDrops.h"
#include "Velmora/editor/controls/ControlSymbols.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/controls/EditorHover.h"
#include "Velmora/editor/controls/TaskControls.h"
#include "Velmora/store/AppStore.h"

#include "core/model/ReadableText.h"
#include "core/model/WritingStructure.h"

#include <QDrag>
#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

namespace velmora {

namespace {
// Off unless asked for ("velmora.controls.info=true" in QT_LOGGING_RULES):
// tests of the running program find the handle where it shows.
Q_LOGGING_CATEGORY(gutterLog, "velmora.controls", QtWarningMsg)
} // namespace

namespace GutterRules {

namespace {

// The buttons are 22 wide, so these offsets leave one point between the handle and the column, and
// one between the two buttons.
constexpr double kHandleOffset = 23;
constexpr double kInsertOffset = 46;
constexpr qsizetype kDragLabelGraphemes = 70;

// Cuts only at grapheme boundaries, so a letter with a combining accent or a joined emoji is not
// split. The finder returns -1 once the text is used up, and a text with fewer graphemes than
// asked for comes back whole.
QString firstGraphemes(const QString& text, qsizetype count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype taken = 0;
  qsizetype end = 0;
  while (taken < count) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0) return text;
    end = next;
    ++taken;
  }
  return text.left(end);
}

} // namespace

std::optional<QString> controlBlock(const Candidates& candidates) {
  if (candidates.menuBlock) return candidates.menuBlock;
  if (candidates.draggedBlock) return candidates.draggedBlock;
  if (candidates.hoveredBlock) return candidates.hoveredBlock;
  // The caret's block counts only while the pointer is outside the editor. With the pointer inside
  // but over no block there is no control block, even if the editor has the focus.
  if (candidates.focusInEditor && !candidates.pointerInsideEditor) return candidates.caretBlock;
  return std::nullopt;
}

// Both frames are 24 high and centred on the first line. A column at 60 puts the handle at 37 and
// the insert button at 14; at 40 the handle is at 17, while the insert button is clamped to 0 and
// marked as not shown, because it would lie over the handle.
Frames frames(double writingLeft, const QRectF& firstLine) {
  const double y = firstLine.center().y() - 12;
  Frames result;
  result.handle = QRectF(std::max(writingLeft - kHandleOffset, 0.0), y, 22, 24);
  result.insert = QRectF(std::max(writingLeft - kInsertOffset, 0.0), y, 22, 24);
  result.insertShown = writingLeft >= kInsertOffset;
  return result;
}

// The caller receives an object without a parent and must pass it on; beginBlockDrag gives it to
// QDrag, which takes ownership. The other dragged blocks are not in it but go to dragBegan.
QMimeData* dragData(const QString& handleBlockID) {
  auto* data = new QMimeData;
  data->setData(BlockDrops::kReorderType, handleBlockID.toUtf8());
  return data;
}

QString dragLabel(const Block& handleBlock, std::size_t draggedCount) {
  if (draggedCount >= 2) return QString::number(draggedCount) + QStringLiteral(" blocks (including nested)");
  const QString text = plainText(handleBlock);
  if (text.isEmpty()) return label(handleBlock.kind);
  QString cut = firstGraphemes(text, kDragLabelGraphemes);
  // One character replaces another, so the cut made above keeps its length.
  cut.replace(u'\n', u' ');
  return cut;
}

QImage dragImage(const QString& label, bool dark, qreal pixelRatio) {
  // The buffer is sized in device pixels, 520 by 80 at a ratio of 2. Setting the ratio before
  // painting lets the drawing below stay in 260 by 40 units.
  QImage image(QSize(260, 40) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(pixelRatio);
  // A new QImage holds uninitialised pixels, so the area around the rounded plate has to be
  // cleared first.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance appearance = dark ? Appearance::dark : Appearance::light;
  QPainterPath plate;
  // The inset of 1 leaves room for the outline, which reaches half a point beyond the plate.
  plate.addRoundedRect(QRectF(1, 1, 258, 38), 7, 7);
  painter.fillPath(plate, textBackgroundColor(appearance));
  QColor separator = primaryLabelColor(appearance);
  separator.setAlphaF(0.15f);
  painter.strokePath(plate, QPen(separator, 1));
  QFont font;
  font.setPixelSize(13);
  painter.setFont(font);
  painter.setPen(primaryLabelColor(appearance));
  const QRectF box(12, 10, 236, 20);
  painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font).elidedText(label, Qt::ElideRight, box.width()));
  return image;
}

} // namespace GutterRules

void GutterControls::configure() {
  // The handle is made last, so its presence means both buttons exist. The QPointer becomes null
  // if the handle is destroyed with its viewport, and the next update then builds the buttons
  // anew.
  if (handle_) return;
  BlockTextView& view = *controls_.view();
  QColor tint = primaryLabelColor(controls_.appearance());
  tint.setAlphaF(0.5f);
  const auto make = [&](const char* name) {
    auto* button = new EditorControlButton(view.viewport());
    button->setObjectName(QString::fromLatin1(name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(16, 16));
    button->setAppearance(controls_.appearance());
    button->setIncreasedContrast(controls_.increasedContrast());
    button->hide();
    EditorControls* controls = &controls_;
    button->hoverChanged = [this, controls](bool hovered) {
      if (hovered && controlBlock_) controls->pointerEnteredControl(*controlBlock_);
    };
    button->contextAction = [this, controls] {
      if (controlBlock_) controls->showEditorCommands(*controlBlock_, EditorCommandPage::actions, std::nullopt);
    };
    return button;
  };
  insert_ = make("gutter-insert");
  insert_->setIcon(controlSymbol(ControlSymbol::plus, tint));
  insert_->setAccessibleName(QStringLiteral("Insert block below"));
  insert_->setToolTip(QStringLiteral("Insert block below"));
  QObject::connect(insert_, &QAbstractButton::clicked, insert_, [this] { openPalette(true); });
  handle_ = make("gutter-handle");
  handle_->setIcon(controlSymbol(ControlSymbol::grip, tint));
  handle_->setAccessibleName(QStringLiteral("Block actions"));
  handle_->setToolTip(QStringLiteral("Block actions · Drag to move"));
  handle_->setPointer(QCursor(Qt::OpenHandCursor));
  QObject::connect(handle_, &QAbstractButton::clicked, handle_, [this] { openPalette(false); });
  handle_->beginBlockDrag = [this](const QMouseEvent&) { beginBlockDrag(); };
}

void GutterControls::openPalette(bool insertPage) {
  // Asks the guards again at the click, since editing may have been barred after the last update
  // enabled the buttons.
  if (!controlBlock_ || !controls_.refresh().guards().canEditBlockControls()) return;
  controls_.showEditorCommands(*controlBlock_, insertPage ? EditorCommandPage::insert : EditorCommandPage::actions,
                               std::nullopt);
}

void GutterControls::update() {
  BlockTextView* view = controls_.view();
  if (!view) return;
  configure();
  const bool canEdit = controls_.refresh().guards().canEditBlockControls();
  insert_->setEnabled(canEdit);
  handle_->setEnabled(canEdit);
  BlockEditorCoordinator* editor = view->owner();
  TaskControls& tasks = controls_.tasks();
  // Tested before the general edit check, so a task row's editor gets its own task controls. The
  // earlier control block stays set here, unlike in the branch below.
  if (editor && editor->taskEditing) {
    insert_->hide();
    handle_->hide();
    tasks.enterTaskRow();
    return;
  }
  if (!canEdit) {
    const bool wasShown = !insert_->isHidden() || !handle_->isHidden();
    insert_->hide();
    handle_->hide();
    // With no control block, the hover, palette and drag handlers have nothing to act on until a
    // later update chooses one.
    controlBlock_.reset();
    tasks.update();
    if (wasShown) controls_.hover().invalidateCursor();
    return;
  }
  // Captures place and visibility, with a missing button counting as hidden. The comparison at the
  // end, after the task controls have moved too, renews the cursor only if one of the three
  // buttons changed.
  const auto state = [](const QWidget* button) {
    return button ? std::pair(button->geometry(), button->isHidden()) : std::pair(QRect(), true);
  };
  const auto before = std::tuple(state(insert_), state(handle_), state(tasks.planButton()));

  GutterRules::Candidates candidates;
  candidates.menuBlock = controls_.menuBlockID();
  candidates.draggedBlock = view->drops().draggedBlockID();
  candidates.hoveredBlock = controls_.hoveredBlock();
  // Asks the window for its focus widget, which Qt remembers while the window is inactive, so the
  // caret's block keeps its buttons when another window is in front.
  candidates.focusInEditor = view->window() && view->window()->focusWidget() == view;
  candidates.pointerInsideEditor = controls_.pointerInsideEditor();
  if (editor) candidates.caretBlock = editor->currentID();
  controlBlock_ = GutterRules::controlBlock(candidates);

  const OverlayGeometry geometry(*view);
  const std::optional<QRectF> line = controlBlock_ ? geometry.lineRect(*controlBlock_) : std::nullopt;
  if (line) {
    const GutterRules::Frames frames = GutterRules::frames(geometry.writingLeft(), *line);
    // Both buttons get their frames before they are shown, so neither appears for a moment beside
    // the previous block.
    geometry.place(*handle_, frames.handle);
    geometry.place(*insert_, frames.insert);
    handle_->show();
    if (gutterLog().isInfoEnabled()) {
      const QPoint centre = handle_->mapTo(handle_->window(), handle_->rect().center());
      const std::pair<QString, QPoint> said{*controlBlock_, centre};
      if (said != lastSaid_)
        qCInfo(gutterLog, "gutter handle of %s at %d,%d in the window", qUtf8Printable(*controlBlock_), centre.x(),
               centre.y());
      lastSaid_ = said;
    }
    insert_->setHidden(!frames.insertShown);
    insert_->refreshHover();
    handle_->refreshHover();
  } else {
    insert_->hide();
    handle_->hide();
  }
  tasks.update();
  if (before != std::tuple(state(insert_), state(handle_), state(tasks.planButton())))
    controls_.hover().invalidateCursor();
}

// Checks everything afresh, since the drag may start some time after the last update. The control
// block may also have left the editor's list by then, and that yields no payload.
std::optional<GutterControls::DragPayload> GutterControls::blockDragPayload() const {
  const BlockTextView* view = controls_.view();
  const BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
  if (!editor || view->isReadOnly() || view->hasMarkedText() || editor->store().readOnly() ||
      !editor->hasCurrentStoredContent() || !controlBlock_)
    return std::nullopt;
  const std::vector<Block>& blocks = editor->lastBlocks();
  const auto found = std::ranges::find_if(blocks, [&](const Block& block) { return block.id == *controlBlock_; });
  if (found == blocks.end()) return std::nullopt;
  DragPayload payload;
  payload.handleBlockID = *controlBlock_;
  // The action blocks are expanded with what is nested under them before they are counted, so
  // dragging one block with two nested in it gives the label "3 blocks (including nested)".
  payload.dragged = WritingStructure::expandedSelection(editor->actionBlockIDs(*controlBlock_), blocks);
  payload.label = GutterRules::dragLabel(*found, payload.dragged.size());
  return payload;
}

void GutterControls::beginBlockDrag() {
  QPointer<BlockTextView> view = controls_.view();
  std::optional<DragPayload> payload = blockDragPayload();
  if (!view || !payload) return;
  auto* drag = new QDrag(view);
  drag->setMimeData(GutterRules::dragData(payload->handleBlockID));
  drag->setPixmap(
      QPixmap::fromImage(GutterRules::dragImage(payload->label, view->appearance().dark, view->devicePixelRatioF())));
  // The image begins at the pointer, centred on it vertically.
  drag->setHotSpot(QPoint(0, 20));
  // Must come before exec, because the drop is handled while exec is still running. The list is
  // moved out here, so the payload's dragged ids are not to be read afterwards.
  view->drops().dragBegan(payload->handleBlockID, std::move(payload->dragged));
  // An open palette's block outranks the dragged one in controlBlock, so it is cleared to let the
  // buttons follow the drag.
  controls_.clearMenuBlock();
  if (handle_) handle_->setCursor(Qt::ClosedHandCursor);
  // The one loop of its own kept here: a drag can only run through Qt's
  // QDrag::exec, which returns at the drop. The view is held weakly and
  // checked again below, since it may go while the drag runs.
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  if (handle_) handle_->setPointer(QCursor(Qt::OpenHandCursor));
  if (!view) return;
  // update takes the dragged and the hovered block as candidates, so the drag is ended and the
  // hover refreshed before it chooses again.
  view->drops().dragEnded();
  controls_.hover().refreshBlockHover();
  update();
  controls_.hover().invalidateCursor();
}

} // namespace velmora
