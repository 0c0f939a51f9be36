#include "Velmora/editor/BlockTextView.h"

#include "Velmora/editor/input/CommandChord.h"

#include "Velmora/editor/chips/DateMentionRefresh.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/EditorMenus.h"
#include "Velmora/editor/clipboard/BlockDrops.h"
#include "Velmora/editor/clipboard/EditorClipboard.h"
#include "Velmora/editor/document/DocumentFormats.h"
#include "Velmora/editor/document/DocumentGeometry.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/TableParts.h"
#include "Velmora/editor/document/TypographyNeighbours.h"
#include "Velmora/editor/find/DocumentFindController.h"
#include "Velmora/editor/find/PageReading.h"
#include "Velmora/editor/find/PassageCue.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/editor/input/SpellUnderlines.h"

#include "core/foundation/NextTurn.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velmora {

bool isHistoryKey(const QKeyEvent& event) {
  return event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo);
}

BlockTextView::BlockTextView(const EditorAppearance& appearance, QWidget* parent) : QTextEdit(parent) {
  text_ = std::make_unique<DocumentEditorText>(document(), appearance);
  recorder_ = std::make_unique<EditRecorder>(*text_);
  input_ = std::make_unique<EditorInput>(*this);
  drops_ = std::make_unique<BlockDrops>(*this);
  clipboard_ = std::make_unique<EditorClipboard>(*this);
  backlog_ = std::make_unique<KeyBacklog>(
      *this, [this](QKeyEvent& key) { handleKey(&key); }, KeyBacklog::Clock{},
      [this] { return input_->takesJoinedLetters(); });
  menus_ = std::make_unique<EditorMenus>(*this);
  spelling_ = std::make_unique<SpellUnderlines>(*this, [] { return systemSpellChecker(QLocale::system().name()); });
  // Every selection change passes the input's reset rules.
  connect(this, &QTextEdit::cursorPositionChanged, this, [this] { input_->selections().selectionChanged(); });
  connect(this, &QTextEdit::selectionChanged, this, [this] { input_->selections().selectionChanged(); });
  setUndoRedoEnabled(false);
  // Pasted and dropped text arrives plain until the clipboard's own formats
  // are read: foreign formats would decode as nothing the library knows.
  setAcceptRichText(false);
  setAutoFormatting(QTextEdit::AutoNone);
  setFrameShape(QFrame::NoFrame);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  QPalette look = palette();
  look.setColor(QPalette::Base, Qt::transparent);
  setPalette(look);
  activeSelection_ = look.color(QPalette::Active, QPalette::Highlight);
  inactiveSelection_ = look.color(QPalette::Inactive, QPalette::Highlight);
  showPlatformSelection(false);
  appearance_ = appearance;
  // Frames follow the layout: any change of the text or of its layout
  // drops them.
  connect(document(), &QTextDocument::contentsChange, this, [this] { clearBlockFrames(); });
  // Spelling is checked once typing or scrolling pauses, never per key.
  connect(document(), &QTextDocument::contentsChanged, spelling_.get(), &SpellUnderlines::schedule);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, spelling_.get(), &SpellUnderlines::schedule);
  connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this] { clearBlockFrames(); });
  // A new width is laid out by Qt a part at a time on a timer; a change of
  // the text before it finishes leaves every paragraph after the change
  // without lines for good (Qt 6.4): unseen text, and geometry searches that
  // cross the whole thought. The layout finishes before the change that
  // started it returns (at once when nothing is pending).
  connect(document()->documentLayout(), &QAbstractTextDocumentLayout::update, this,
          [this] { document()->documentLayout()->documentSize(); });
  // Table widths follow their content: laid out again after a change that
  // may reach a table (typing inside one paragraph outside any does not).
  connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
    if (mayReachTables(from, added)) scheduleLayout();
  });
  setAccessibleName(QStringLiteral("Thought body"));
  setAccessibleDescription(QStringLiteral("Use arrow keys to scroll. Press Return to edit, or click in the writing."));
  applyGeometry();
}

TextRange BlockTextView::selectedTextRange() const {
  const QTextCursor cursor = textCursor();
  if (keptSelection_ && keptSelection_->anchor == cursor.anchor() && keptSelection_->position == cursor.position())
    return keptSelection_->range;
  const qsizetype start = text_->textPosition(cursor.selectionStart());
  return {start, std::max<qsizetype>(0, text_->textPosition(cursor.selectionEnd()) - start)};
}

void BlockTextView::keepSelectedTextRange(TextRange range) {
  keptSelection_.reset();
  const QTextCursor cursor = textCursor();
  const qsizetype start = text_->textPosition(cursor.selectionStart());
  const TextRange shown{start, std::max<qsizetype>(0, text_->textPosition(cursor.selectionEnd()) - start)};
  if (shown != range) keptSelection_ = KeptSelection{range, cursor.anchor(), cursor.position()};
}

BlockTextView::~BlockTextView() {
  Q_EMIT tearingDown();
  // The keyboard leaves while the view is whole: the base class would
  // otherwise tell whoever watches the view of it with the text gone.
  if (hasFocus()) clearFocus();
  // What paints over or sits on the view goes while the view is whole.
  passageCue_.reset();
  documentFind_.reset();
  // The recorder watches the document, which the base class deletes.
  spelling_.reset();
  drops_.reset();
  menus_.reset();
  clipboard_.reset();
  input_.reset();
  recorder_.reset();
  text_.reset();
}

void BlockTextView::setPageOptions(const PageOptions& options) {
  if (options == options_) return;
  options_ = options;
  applyGeometry();
}

bool BlockTextView::mayReachTables(int from, int added) {
  const int blocks = document()->blockCount();
  const bool sameParagraphs = blocks == paragraphsAtLastChange_;
  paragraphsAtLastChange_ = blocks;
  if (!sameParagraphs) return true;
  // A document built anew starts from a frame of its own.
  const QTextFrameFormat frame = document()->rootFrame()->frameFormat();
  if (frame.leftMargin() != geometry_.horizontalInset ||
      frame.topMargin() != geometry_.verticalInset + DocumentFormats::roomAboveFirstParagraph(*document()))
    return true;
  const QTextBlock first = document()->findBlock(from);
  if (!first.isValid() || first != document()->findBlock(from + added)) return true;
  QTextCursor at(first);
  return at.currentTable() != nullptr;
}

void BlockTextView::makeRoomForScrollBar(qsizetype paragraphs) {
  if (paragraphs <= 0 || verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded || verticalScrollBar()->isVisibleTo(this))
    return;
  const double grown = document()->documentLayout()->documentSize().height() +
                       static_cast<double>(paragraphs) * fontMetrics().lineSpacing();
  if (grown <= viewport()->height()) return;
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  onNextTurn(this, [this] { setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded); });
}

void BlockTextView::scheduleLayout() {
  if (layoutScheduled_) return;
  layoutScheduled_ = true;
  onNextTurn(this, [this] {
    layoutScheduled_ = false;
    applyGeometry();
  });
}

void BlockTextView::applyGeometry(std::optional<double> viewportWidth) {
  const double width = viewportWidth.value_or(viewport()->width());
  if (width <= 0) return;
  const double tables = updateTableLayout(velmora::pageGeometry(options_, width).writingWidth);
  const PageGeometry geometry = velmora::pageGeometry(options_, width, tables);
  setHorizontalScrollBarPolicy(geometry.horizontalScroller ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  const bool moved = !(geometry == geometry_);
  geometry_ = geometry;
  QTextFrame* root = document()->rootFrame();
  QTextFrameFormat format = root->frameFormat();
  // The root frame is the writing column whatever the tables need: they
  // overflow it, and the view scrolls as far as the widest reaches.
  const double left = geometry.horizontalInset;
  const double right = std::max(0.0, width - geometry.horizontalInset - geometry.writingWidth);
  // The document's own frame is compared, not only the geometry last set:
  // whatever builds the document anew starts it from a frame of its own.
  const double top = geometry.verticalInset + DocumentFormats::roomAboveFirstParagraph(*document());
  const bool framed = format.leftMargin() == left && format.rightMargin() == right && format.topMargin() == top &&
                      format.bottomMargin() == geometry.verticalInset;
  if (!moved && framed) return;
  // The margins and the media widths change in one edit: a change of the
  // media cells on its own after the margins' would leave Qt's layout, which
  // continues lazily, believing blocks laid out that it had cleared.
  QTextCursor group(document());
  group.beginEditBlock();
  if (!framed) {
    format.setLeftMargin(left);
    format.setRightMargin(right);
    format.setTopMargin(top);
    format.setBottomMargin(geometry.verticalInset);
    // The frame's margins are no change of the writing.
    AttributePass pass(*recorder_);
    root->setFrameFormat(format);
  }
  refitMediaObjects();
  group.endEditBlock();
}

double BlockTextView::updateTableLayout(double writingWidth) {
  if (!owner_) return writingWidth;
  const TypographyNeighbours& neighbours = owner_->typographyNeighbours();
  const std::vector<Block>& blocks = owner_->lastBlocks();
  neighbours.tableLayoutBegins(blocks);
  QHash<QString, const Block*> tables;
  for (const Block& block : blocks)
    if (block.kind == BlockKind::table) tables.insert(block.id, &block);
  if (tables.isEmpty()) return writingWidth;
  const double available = std::max(writingWidth - 12, 80.0);
  double needed = writingWidth;
  std::vector<std::pair<QTextTable*, QTextTableFormat>> changes;
  for (QTextFrame* frame : document()->rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table) continue;
    const QTextBlock first = document()->findBlock(table->firstPosition());
    const Block* block = tables.value(first.blockFormat().stringProperty(static_cast<int>(EditorKey::blockID)));
    if (!block) continue;
    const std::vector<double> widths = neighbours.tableColumnWidths(*block, table->columns(), available);
    // A table shown as something other than its grid keeps its layout.
    if (std::ssize(widths) != table->columns()) continue;
    double sum = 0;
    QList<QTextLength> constraints;
    for (double width : widths) {
      constraints.append(QTextLength(QTextLength::FixedLength, width));
      sum += width;
    }
    needed = std::max(needed, sum + 12);
    QTextTableFormat format = table->format();
    if (format.columnWidthConstraints() == constraints && format.width() == QTextLength(QTextLength::FixedLength, sum))
      continue;
    format.setColumnWidthConstraints(constraints);
    format.setWidth(QTextLength(QTextLength::FixedLength, sum));
    changes.emplace_back(table, std::move(format));
  }
  if (!changes.empty()) {
    // Widths are no change of the writing.
    AttributePass pass(*recorder_);
    QTextCursor group(document());
    group.beginEditBlock();
    for (auto& [table, format] : changes) table->setFormat(format);
    group.endEditBlock();
    owner_->clearGeometryCaches();
    viewport()->update();
    Q_EMIT tableLayoutChanged();
  }
  return needed;
}

// Every embedded cell follows the writing width, equations and bookmarks
// too: a thought opened before the view had its width would else keep
// the narrowest cells.
void BlockTextView::refitMediaObjects() {
  const double writing = geometry_.writingWidth;
  struct Refit {
    int position;
    int length;
    QTextCharFormat format;
  };
  std::vector<Refit> refits;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      QTextCharFormat format = fragment.charFormat();
      if (format.objectType() != kEditorObjectType) continue;
      auto object = format.property(static_cast<int>(EditorKey::attachment)).value<EditorObject>();
      if (object.kind != EditorObject::Kind::embeddedBlock || !isEmbedded(object.block.kind)) continue;
      const double fitted = std::clamp(writing - 24.0 * static_cast<double>(object.block.indent) - 10.0, 100.0, 680.0);
      if (fitted == object.maxWidth) continue;
      object.maxWidth = fitted;
      format.setProperty(static_cast<int>(EditorKey::attachment), QVariant::fromValue(object));
      refits.push_back({fragment.position(), fragment.length(), format});
    }
  }
  if (refits.empty()) return;
  // A media cell's width is no change of the writing.
  AttributePass pass(*recorder_);
  for (const Refit& refit : refits) {
    QTextCursor cursor(document());
    cursor.setPosition(refit.position);
    cursor.setPosition(refit.position + refit.length, QTextCursor::KeepAnchor);
    cursor.setCharFormat(refit.format);
  }
}

void BlockTextView::showEvent(QShowEvent* event) {
  QTextEdit::showEvent(event);
  spelling_->schedule();
  Q_EMIT shown();
}

void BlockTextView::resizeEvent(QResizeEvent* event) {
  // The first width the writing is laid out at: its margins and its tables'
  // column widths are set for it first, so that Qt lays a long table out
  // once rather than at the new width and again with them. The writing is guessed
  // taller than the window (a table long enough to matter is), its scroller
  // shown; a wrong guess is put right after, as any resize is.
  if (document()->textWidth() <= 0)
    applyGeometry(event->size().width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width());
  QTextEdit::resizeEvent(event);
  if (topBar_) topBar_->setGeometry(0, 0, viewport()->width(), topBar_->height());
  applyGeometry();
  if (owner_)
    owner_->clearGeometryCaches();
  else
    clearBlockFrames();
}

bool BlockTextView::event(QEvent* event) {
  // The editor's shortcut table answers its keys before any shortcut; the
  // rest stay with the menus (and Qt's own text keys).
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (input_->takesShortcut(*key)) {
      event->accept();
      return true;
    }
    // A window command (Ctrl+N, Ctrl+Q, undo …) acts after the keys typed
    // before it.
    if (isCommandChord(*key)) backlog_->typeAll();
    // The history keys belong to the library's undo, never to the document's.
    if (isHistoryKey(*key)) {
      event->ignore();
      return false;
    }
  }
  // Qt's read-only text keeps only the mouse's selection; a thought that
  // cannot be edited is still read, moved through and selected with keys.
  if (event->type() == QEvent::ReadOnlyChange && isReadOnly())
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  return QTextEdit::event(event);
}

void BlockTextView::keyPressEvent(QKeyEvent* event) {
  // Keys typed ahead of a slow window wait their turn (KeyBacklog); keys
  // sent by the program itself are handled as they come.
  if (event->spontaneous() && backlog_->hold(*event)) {
    event->accept();
    return;
  }
  handleKey(event);
}

void BlockTextView::handleKey(QKeyEvent* event) {
  // A paste being read or landing: every key waits for it, in order
  // (EditorClipboard); the window's commands wait through
  // waitBehindPaste(), but for those that act at once (quitting).
  if (clipboard_->holdKey(*event)) {
    event->accept();
    return;
  }
  switch (input_->keyPress(*event)) {
  case EditorInput::KeyResult::handled: event->accept(); return;
  case EditorInput::KeyResult::platform: {
    if (input_->tableSpans().extendByKey(*event)) {
      event->accept();
      return;
    }
    const QTextCursor before = textCursor();
    QTextEdit::keyPressEvent(event);
    stepOverTableJoint(before, event->key() == Qt::Key_Up || event->key() == Qt::Key_Down);
    return;
  }
  case EditorInput::KeyResult::ignored: event->ignore(); return;
  }
}

void BlockTextView::stepOverTableJoint(const QTextCursor& before, bool vertical) {
  QTextCursor after = textCursor();
  // A selection across the parts is the table's own (TableSpanSelection).
  if (after.hasSelection()) return;
  const std::optional<int> past = positionAcrossJoint(before, after, vertical);
  if (!past) return;
  after.setPosition(*past);
  setTextCursor(after);
}

void BlockTextView::inputMethodEvent(QInputMethodEvent* event) {
  input_->inputMethod(*event);
}

void BlockTextView::platformInputMethodEvent(QInputMethodEvent& event) {
  // Marked before the document hears of the event, so the change it makes
  // is seen with the composition standing (or ended).
  preedit_ = event.preeditString();
  // While composing, the selection shows as the platform paints it.
  showPlatformSelection(!preedit_.isEmpty());
  QTextEdit::inputMethodEvent(&event);
}

void BlockTextView::mousePressEvent(QMouseEvent* event) {
  backlog_->typeAll();
  if (input_->mousePress(*event)) return;
  if (event->button() == Qt::LeftButton && event->modifiers() == Qt::ShiftModifier &&
      input_->tableSpans().extendByPointer(event->position().toPoint())) {
    event->accept();
    input_->afterMousePress();
    return;
  }
  QTextEdit::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) input_->tableSpans().pressed(event->position().toPoint());
  showCaretNow();
  input_->afterMousePress();
}

void BlockTextView::showCaretNow() {
  // Qt draws a caret the pointer moved only when its blinking next turns
  // on, up to half a blink period later. Making the text uneditable and
  // editable again starts the blinking afresh with the caret on; it sends
  // no focus event, so nothing else hears of it.
  const Qt::TextInteractionFlags flags = textInteractionFlags();
  if (!hasFocus() || !flags.testFlag(Qt::TextEditable)) return;
  setTextInteractionFlags(flags & ~Qt::TextEditable);
  setTextInteractionFlags(flags);
}

void BlockTextView::mouseMoveEvent(QMouseEvent* event) {
  if (input_->mouseMove(*event)) return;
  QTextEdit::mouseMoveEvent(event);
  if (event->buttons() & Qt::LeftButton) input_->tableSpans().dragged(event->position().toPoint());
}

void BlockTextView::mouseReleaseEvent(QMouseEvent* event) {
  // The primary selection pastes through the clipboard's own way (Qt's
  // would wait on the program holding it).
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
    event->accept();
    clipboard_->pastePrimarySelection(
        editorText().textPosition(cursorForPosition(event->position().toPoint()).position()));
    return;
  }
  QTextEdit::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) input_->tableSpans().released();
  input_->mouseRelease(*event);
}

void BlockTextView::mouseDoubleClickEvent(QMouseEvent* event) {
  backlog_->typeAll();
  QTextEdit::mouseDoubleClickEvent(event);
  input_->afterMousePress();
}

void BlockTextView::focusOutEvent(QFocusEvent* event) {
  // Typed while the writing had the keyboard: they are the writing's.
  backlog_->typeAll();
  QTextEdit::focusOutEvent(event);
  input_->focusLost();
}

void BlockTextView::dragEnterEvent(QDragEnterEvent* event) {
  if (!drops_->moved(*event)) QTextEdit::dragEnterEvent(event);
}

void BlockTextView::dragMoveEvent(QDragMoveEvent* event) {
  if (!drops_->moved(*event)) QTextEdit::dragMoveEvent(event);
}

void BlockTextView::dragLeaveEvent(QDragLeaveEvent* event) {
  if (!drops_->left()) QTextEdit::dragLeaveEvent(event);
}

void BlockTextView::dropEvent(QDropEvent* event) {
  if (!drops_->dropped(*event)) return QTextEdit::dropEvent(event);
  // The platform's drop caret, which followed a text drag, goes with it.
  QDragLeaveEvent gone;
  QTextEdit::dragLeaveEvent(&gone);
}

bool BlockTextView::focusNextPrevChild(bool next) {
  if (owner_ && owner_->taskEditing) return QTextEdit::focusNextPrevChild(next);
  return false;
}

void BlockTextView::setStructuralSelectionIDs(std::optional<std::vector<QString>> ids) {
  const bool was = structuralSelection_.has_value();
  structuralSelection_ = std::move(ids);
  const bool is = structuralSelection_.has_value();
  if (!was && is) {
    // The blocks' highlight shows instead of the caret and the text selection.
    caretWidth_ = cursorWidth();
    setCursorWidth(0);
    if (owner_) owner_->neighbours().closeFormatPopover();
  } else if (was && !is) {
    setCursorWidth(caretWidth_);
  }
  viewport()->update();
}

void BlockTextView::showPlatformSelection(bool shown) {
  if (shown == platformSelection_) return;
  platformSelection_ = shown;
  QPalette look = palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    if (shown) {
      look.setColor(group, QPalette::Highlight, group == QPalette::Active ? activeSelection_ : inactiveSelection_);
      look.setBrush(group, QPalette::HighlightedText, QPalette().brush(group, QPalette::HighlightedText));
    } else {
      // Neither a fill nor another ink: the selection is painted behind the
      // text, which keeps its own colours.
      look.setBrush(group, QPalette::Highlight, QBrush(Qt::NoBrush));
      look.setBrush(group, QPalette::HighlightedText, QBrush(Qt::NoBrush));
    }
  }
  setPalette(look);
}

QColor BlockTextView::selectionColor() const {
  return hasFocus() ? activeSelection_ : inactiveSelection_;
}

QColor BlockTextView::blockHighlightColor() const {
  if (hasFocus()) return activeSelection_;
  // The desktop's unemphasised selection: Qt has no role for it.
  return appearance_.dark ? QColor(70, 70, 70) : QColor(220, 220, 220);
}

void BlockTextView::setTextInk(TextInk ink) {
  textInk_ = std::move(ink);
  viewport()->update();
}

namespace {

// Marks the extra selections that blank text another part draws.
constexpr int kBlankInk = QTextFormat::UserProperty + 0x1B1;

} // namespace

void BlockTextView::blankInkedText() {
  std::vector<std::pair<int, int>> wanted;
  if (textInk_.paragraphs) wanted = textInk_.paragraphs();
  QList<ExtraSelection> others;
  std::vector<std::pair<int, int>> shown;
  for (const ExtraSelection& extra : extraSelections()) {
    if (!extra.format.hasProperty(kBlankInk)) {
      others.append(extra);
      continue;
    }
    const int start = extra.cursor.selectionStart();
    shown.emplace_back(start, extra.cursor.selectionEnd() - start + 1);
  }
  if (shown == wanted) return;
  QList<ExtraSelection> selections;
  QTextCharFormat blank;
  blank.setForeground(Qt::transparent);
  blank.setProperty(kBlankInk, true);
  for (const auto& [position, length] : wanted) {
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.setPosition(position + std::max(0, length - 1), QTextCursor::KeepAnchor);
    selections.append({cursor, blank});
  }
  // Only a changed set is set (which asks for one more paint of the
  // paragraphs concerned): this paint already uses it.
  setExtraSelections(selections + others);
}

void BlockTextView::paintInk(const QRectF& dirty) {
  if (!textInk_.paint) return;
  QPainter painter(viewport());
  painter.translate(-scrollOffset());
  painter.setClipRect(dirty, Qt::IntersectClip);
  textInk_.paint(painter, dirty);
}

void BlockTextView::paintEvent(QPaintEvent* event) {
  const QPointF offset = scrollOffset();
  const QRectF dirty = QRectF(event->rect()).translated(offset);
  blankInkedText();
  // While the page has the keyboard the text is read, not typed into: no
  // caret shows in it.
  const bool read = PageReading::pageHasKeyboard(*this);
  if ((hasTextSelection() || read) && !hasMarkedText()) {
    // The selection is painted behind the text already: the layout draws
    // the text alone, without the work of a selection it would not show,
    // and no caret, as a selection shows none.
    QPainter painter(viewport());
    painter.translate(-offset);
    painter.setClipRect(dirty, Qt::IntersectClip);
    paintBehindText(painter, dirty);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.cursorPosition = -1;
    context.clip = dirty;
    for (const ExtraSelection& extra : extraSelections())
      context.selections.append(QAbstractTextDocumentLayout::Selection{extra.cursor, extra.format});
    document()->documentLayout()->draw(&painter, context);
    painter.end();
    paintInk(dirty);
    return;
  }
  {
    QPainter painter(viewport());
    painter.translate(-offset);
    paintBehindText(painter, dirty);
  }
  QTextEdit::paintEvent(event);
  paintInk(dirty);
}

void BlockTextView::paintBehindText(QPainter& painter, const QRectF& dirty) {
  drawCodeFrames(painter, dirty);
  if (!hasMarkedText() && !structuralSelection_) {
    const QTextCursor cursor = textCursor();
    std::optional<std::pair<int, int>> selected;
    if (cursor.hasSelection())
      selected.emplace(cursor.selectionStart(), cursor.selectionEnd());
    else if (const std::optional<TextRange> span = input_->tableSpans().keptAcrossParts())
      selected.emplace(text_->documentPosition(span->location), text_->documentPosition(span->end()));
    if (selected) {
      const QColor colour = selectionColor();
      for (const QRectF& rect : selectionRects(*document(), selected->first, selected->second, dirty))
        painter.fillRect(rect, colour);
    }
  }
  drawBlockActionSelection(painter, dirty);
  if (owner_) owner_->neighbours().paintBehindText(painter, dirty);
  if (documentFind_) documentFind_->drawHighlights(painter, dirty);
  if (passageCue_) passageCue_->paint(painter, dirty);
}

namespace {

// A rounded rectangle (radius 4) filled quickly: only its rounded ends go
// through the antialiased path, the straight middle (between whole pixel
// rows) is a plain fill, and every pixel is blended once.
void fillRoundedBand(QPainter& painter, const QRectF& rect, const QColor& colour) {
  constexpr double kRadius = 4;
  painter.setRenderHint(QPainter::Antialiasing);
  const double top = std::ceil(rect.top() + kRadius);
  const double bottom = std::floor(rect.bottom() - kRadius);
  if (bottom - top < 1) {
    painter.drawRoundedRect(rect, kRadius, kRadius);
    return;
  }
  for (const QRectF& end : {QRectF(rect.left() - 1, rect.top() - 1, rect.width() + 2, top - rect.top() + 1),
                            QRectF(rect.left() - 1, bottom, rect.width() + 2, rect.bottom() - bottom + 1)}) {
    painter.save();
    painter.setClipRect(end, Qt::IntersectClip);
    painter.drawRoundedRect(rect, kRadius, kRadius);
    painter.restore();
  }
  painter.fillRect(QRectF(rect.left(), top, rect.width(), bottom - top), colour);
}

} // namespace

void BlockTextView::drawBlockActionSelection(QPainter& painter, const QRectF& dirty) {
  std::optional<std::vector<QString>> ids = structuralSelection_;
  double alpha = 0.22;
  if (!ids) {
    // What an open command palette acts on, more faintly.
    if (owner_) ids = owner_->neighbours().commandScopeIDs();
    alpha = 0.13;
  }
  if (!ids || ids->empty()) return;
  QColor colour = blockHighlightColor();
  colour.setAlphaF(static_cast<float>(alpha));
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  for (const QString& id : *ids) {
    const std::optional<QRectF> rect = blockSelectionRect(id);
    if (rect && rect->intersects(dirty)) fillRoundedBand(painter, *rect, colour);
  }
  painter.restore();
}

void BlockTextView::scrollRangeToVisible(TextRange range) {
  const DocumentEditorText& text = *text_;
  const qsizetype location = std::clamp<qsizetype>(range.location, 0, text.length());
  const bool table = location < text.length() &&
                     EditorValueReading::string(text.attributes(location), EditorKey::blockKind) == u"table";
  QScrollBar* sideways = horizontalScrollBar();
  // Only a table keeps the page scrolled sideways.
  if (!table && sideways->value() > 0) sideways->setValue(0);
  QTextCursor cursor(document());
  cursor.setPosition(text.documentPosition(location));
  const QRect shown = cursorRect(cursor);
  QScrollBar* vertical = verticalScrollBar();
  if (shown.top() < 0)
    vertical->setValue(vertical->value() + shown.top());
  else if (shown.bottom() > viewport()->height())
    vertical->setValue(vertical->value() + shown.bottom() - viewport()->height());
  if (table) {
    if (shown.left() < 0)
      sideways->setValue(sideways->value() + shown.left());
    else if (shown.right() > viewport()->width())
      sideways->setValue(sideways->value() + shown.right() - viewport()->width());
  }
}

bool BlockTextView::selectionContainsCode() const {
  const TextRange selected = selectedTextRange();
  const qsizetype end = std::min(selected.end(), text_->length());
  if (selected.isEmpty() || end <= selected.location) return false;
  bool code = false;
  text_->forEachRun(EditorKey::blockKind, {selected.location, end - selected.location},
                    [&](const QVariant& value, TextRange) {
                      code = value.toString() == u"code";
                      return !code;
                    });
  return code;
}

void BlockTextView::showPassageCue(const QString& blockID, bool reduceMotion) {
  clearPassageCue();
  // The cue goes after a while on the store's timers; a view without a
  // store shows none.
  if (!owner_) return;
  passageCue_ = std::make_unique<PassageCue>(*this, blockID, reduceMotion);
  viewport()->update();
}

void BlockTextView::clearPassageCue() {
  if (!passageCue_) return;
  passageCue_.reset();
  viewport()->update();
}

void BlockTextView::dismissAllCommands() {
  if (owner_) owner_->neighbours().dismissAllCommands();
}

void BlockTextView::commitMarkedText() {
  if (preedit_.isEmpty()) return;
  QInputMethodEvent commit;
  commit.setCommitString(preedit_);
  inputMethodEvent(&commit);
  if (hasFocus()) QGuiApplication::inputMethod()->reset();
}

bool BlockTextView::canPerform(EditorCommand command) const {
  return menus_->canPerform(command);
}

void BlockTextView::contextMenuEvent(QContextMenuEvent* event) {
  // Shown without a loop of its own: the editor may be closed or made again
  // while the menu is open (the library changing under it), and nothing of
  // it is still running then. Its items act through this view, and do
  // nothing once it is gone; the menu goes once it closes, or with the view.
  QMenu* menu = menus_->contextMenu(event->pos()).release();
  connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  connect(this, &QObject::destroyed, menu, &QWidget::hide);
  menu->popup(event->globalPos());
}

bool BlockTextView::canInsertFromMimeData(const QMimeData* source) const {
  return source && EditorClipboard::offersPaste(*source);
}

QMimeData* BlockTextView::createMimeDataFromSelection() const {
  return EditorClipboard::deferredCopy(*this);
}

void BlockTextView::insertFromMimeData(const QMimeData* source) {
  if (!source || isReadOnly()) return;
  if (!dropping_) return clipboard_->paste(*source);
  // A drop arrives inside the platform's edit of the document: the paste
  // waits for that edit to end, with a copy of what was offered.
  auto offered = std::make_shared<QMimeData>();
  for (const QString& format : source->formats()) offered->setData(format, source->data(format));
  QMetaObject::invokeMethod(
      this, [this, offered] { clipboard_->paste(*offered); }, Qt::QueuedConnection);
}

void BlockTextView::wheelEvent(QWheelEvent* event) {
  QTextEdit::wheelEvent(event);
  const QPoint delta = event->angleDelta().isNull() ? event->pixelDelta() : event->angleDelta();
  if (std::abs(delta.y()) > std::abs(delta.x())) restoreReadingEdgeOutsideTables();
}

bool BlockTextView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::Drop) return QTextEdit::viewportEvent(event);
  const bool before = std::exchange(dropping_, true);
  const bool handled = QTextEdit::viewportEvent(event);
  dropping_ = before;
  return handled;
}

bool BlockTextView::waitBehindPaste(std::function<void()> command) {
  // The keys typed before the command wait ahead of it.
  backlog_->typeAll();
  return clipboard_->holdCommand(std::move(command));
}

void BlockTextView::perform(EditorCommand command) {
  if (PageReading::perform(*this, command)) return;
  menus_->perform(command);
}

std::optional<ContentRef> BlockTextView::commandContent() const {
  if (!owner_) return std::nullopt;
  return owner_->ref();
}

void BlockTextView::setAccessibilityObscured(bool obscured) {
  if (obscured == obscured_) return;
  obscured_ = obscured;
  // Assistive technology reads the editor's children again (none while it
  // is covered), once the change has settled, and only for a shown editor.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!isVisible()) return;
        QAccessibleEvent changed(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
        Q_EMIT accessibilityLayoutChanged();
      },
      Qt::QueuedConnection);
}

} // namespace velmora

namespace velmora {

void BlockTextView::refreshDates() {
  if (auto* refresh = findChild<DateMentionRefresh*>(QString(), Qt::FindDirectChildrenOnly)) refresh->timeChanged();
}

} // namespace velmora
