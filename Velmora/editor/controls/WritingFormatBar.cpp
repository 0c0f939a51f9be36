/*
 * Floats a row of formatting buttons beside the selected text and applies what is chosen there to
 * the editor. show() asks refusal() first, builds the panel when it has none in the editor's
 * window, places it by the visible part of the selection's first line and records the selection in
 * shownRange_. From then on selectionMoved() and eventFilter() close it when the selection
 * differs, the editor hides or a press lands elsewhere. A click goes through choose(), which
 * changes the text through the editor's formatting input, or opens a menu whose items return
 * through chooseColor() or chooseCodeFormat().
 */
#include "Velmora/editor/controls/WritingFormatBar.h"

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/KindChanges.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/document/DocumentGeometry.h"
#include "Velmora/editor/document/WritingPalette.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/store/AppStore.h"

#include "core/foundation/RawStrings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>

#include <QLoggingCategory>

#include <algorithm>

namespace velmora {

namespace {

// Off unless asked for ("velmora.controls.info=true" in QT_LOGGING_RULES):
// tests of the running program find the bar where it shows.
Q_LOGGING_CATEGORY(formatBarLog, "velmora.controls", QtWarningMsg)

// The bar's background: the floating colour in a rounded plate with a hair
// line around it, so it stands apart from the page behind.
class FormatBarPanel final : public QWidget {
public:
  FormatBarPanel(Appearance appearance, QWidget* parent) : QWidget(parent), appearance_(appearance) {
    setObjectName(QStringLiteral("format-bar"));
    setAccessibleName(QStringLiteral("Format"));
    // The plate has rounded corners, so what lies outside them must stay see-through instead of
    // being filled with a widget background.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path, so the half-point inset keeps the whole line inside the
    // widget: at a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor edge = primaryLabelColor(appearance_);
    edge.setAlphaF(0.16);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(paletteColor(PaletteColor::floating, appearance_));
    painter.drawRoundedRect(plate, 8, 8);
  }

private:
  Appearance appearance_;
};

// The words stored in the "state" property of the bar's buttons and of menu items. Off is returned
// after the switch, so a value outside the enum also yields a word.
QString stateName(StyleState state) {
  switch (state) {
  case StyleState::on: return QStringLiteral("on");
  case StyleState::mixed: return QStringLiteral("mixed");
  case StyleState::off: break;
  }
  return QStringLiteral("off");
}

StyleState styleState(InlineFormatting::State state) {
  switch (state) {
  case InlineFormatting::State::on: return StyleState::on;
  case InlineFormatting::State::mixed: return StyleState::mixed;
  case InlineFormatting::State::off: break;
  }
  return StyleState::off;
}

// Ticks a menu item for on and mixed alike. refreshSelection() differs here: a button is checked
// for on only and shows mixed separately.
void markItem(QAction* item, StyleState state) {
  item->setCheckable(true);
  // A menu item has no third state: a mixed one is ticked, and says so to
  // whoever reads its property.
  item->setChecked(state != StyleState::off);
  item->setProperty("state", stateName(state));
}

// Draws a 10 point square with a 2 point margin in a 14 point image. The ink depends on the
// appearance, so the icons are drawn anew for each menu.
QIcon swatch(WritingColor color, const EditorAppearance& appearance) {
  QPixmap image(14, 14);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(WritingPalette::ink(color, appearance));
  painter.drawRoundedRect(QRectF(2, 2, 10, 10), 3, 3);
  return QIcon(image);
}

} // namespace

// Without a view nothing is watched. Both signals lead to the same slot, which may therefore run
// twice for one move; it compares ranges, so the second run changes nothing.
WritingFormatBar::WritingFormatBar(EditorControls& controls) : controls_(controls) {
  BlockTextView* editor = view();
  if (!editor) return;
  editor->installEventFilter(this);
  connect(editor, &QTextEdit::selectionChanged, this, &WritingFormatBar::selectionMoved);
  connect(editor, &QTextEdit::cursorPositionChanged, this, &WritingFormatBar::selectionMoved);
}

// The panel is a child of the editor's window and the menu has no parent, so neither would go away
// with the bar by itself.
WritingFormatBar::~WritingFormatBar() {
  if (watchingApplication_) qApp->removeEventFilter(this);
  delete openMenu_.data();
  delete panel_.data();
}

BlockTextView* WritingFormatBar::view() const {
  return controls_.view();
}

QWidget* WritingFormatBar::panel() const {
  return panel_;
}

// The action's enum value is the index into buttons_, which build() fills in the order of
// formatBarButtons(); that list and the enum must keep the same order. Before the first build()
// the answer is null.
EditorControlButton* WritingFormatBar::button(FormatBarAction action) const {
  const auto index = static_cast<std::size_t>(action);
  return index < buttons_.size() ? buttons_[index].data() : nullptr;
}

bool WritingFormatBar::isShown() const {
  return panel_ && panel_->isVisible();
}

bool WritingFormatBar::menuOpen() const {
  return openMenu_ && openMenu_->isVisible();
}

// The visible part of the selection's first line in viewport coordinates, or nothing when that
// line is scrolled out of sight. It uses view() without a check, so callers make sure there is
// one.
std::optional<QRectF> WritingFormatBar::firstLineInViewport() const {
  BlockTextView* editor = view();
  const TextRange selected = editor->selectedTextRange();
  const DocumentEditorText& text = editor->editorText();
  const QTextDocument& document = *editor->document();
  const int start = text.documentPosition(selected.location);
  // Only the first paragraph is measured: a long selection costs no more
  // than a short one.
  const QTextBlock first = document.findBlock(start);
  // A block's length counts its closing separator, hence the minus 1: for a paragraph at 100 with
  // length 21, a selection from 110 to 300 is measured from 110 to 120. When the selection starts
  // at the paragraph's very end, 120, the end is raised to 121 below, so the range is never empty.
  const int end = std::min(text.documentPosition(selected.end()), first.position() + first.length() - 1);
  std::vector<QRectF> rects = textRects(document, start, std::max(end, start + 1));
  if (rects.empty()) return std::nullopt;
  // The rectangles are in document coordinates; taking off the scroll offset brings them into the
  // viewport's, where they can be cut to what shows.
  const QRectF line = rects.front().translated(-editor->scrollOffset());
  const QRectF visible = line.intersected(QRectF(editor->viewport()->rect()));
  if (visible.isEmpty()) return std::nullopt;
  return visible;
}

// Collects the facts about the editor and leaves the decision to formatBarRefusal(). An empty
// result means the bar may show.
std::optional<FormatBarRefusal> WritingFormatBar::refusal() const {
  BlockTextView* editor = view();
  if (!editor) return FormatBarRefusal::notEditable;
  FormatBarSituation situation;
  situation.blocksSelected = editor->structuralSelectionIDs().has_value();
  situation.editable = !editor->isReadOnly();
  situation.windowActive = editor->window() && editor->window()->isActiveWindow();
  const TextRange selected = editor->selectedTextRange();
  const DocumentEditorText& text = editor->editorText();
  situation.selectionLength = selected.length;
  // The runs and the first line are read only for a selection that is not empty and lies within
  // the text, so a range reaching past the end is reported and not followed.
  situation.selectionInsideText = selected.location >= 0 && selected.end() <= text.length();
  if (situation.selectionLength > 0 && situation.selectionInsideText) {
    text.forEachRun(EditorKey::blockKind, selected, [&](const QVariant& value, TextRange) {
      // A run whose kind is not a string, or is a string that names no known kind, counts as a
      // paragraph.
      const std::optional<BlockKind> kind = value.metaType().id() == QMetaType::QString
                                                ? fromRawString<BlockKind>(value.toString().toStdString())
                                                : std::nullopt;
      situation.kinds.push_back(kind.value_or(BlockKind::paragraph));
      return true;
    });
    situation.firstLineVisible = firstLineInViewport().has_value();
  }
  return formatBarRefusal(situation);
}

// Makes the panel a child of the window and not of the viewport, so the bar can reach beyond the
// editor's own edges. The caller deletes an earlier panel first.
void WritingFormatBar::build() {
  BlockTextView* editor = view();
  const Appearance appearance = controls_.appearance();
  auto* panel = new FormatBarPanel(appearance, editor->window());
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(kFormatBarInset, kFormatBarInset, kFormatBarInset, kFormatBarInset);
  row->setSpacing(kFormatBarSpacing);
  const QColor tint = primaryLabelColor(appearance);
  // The old entries belonged to the previous panel, and the indexes that button() relies on must
  // start at 0 again.
  buttons_.clear();
  for (const FormatBarButton& row_ : formatBarButtons()) {
    auto* button = new EditorControlButton(panel);
    // A click must not take the keyboard from the editor, whose selection the action works on.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAppearance(appearance);
    button->setIncreasedContrast(controls_.increasedContrast());
    button->setInteractionOwnerWindow(editor->window());
    if (row_.stateful) {
      button->setCheckable(true);
      button->setShowsSelection(true);
    }
    const bool codeMenu = row_.action == FormatBarAction::codeMenu;
    button->setIcon(controlSymbol(row_.symbol, tint, codeMenu ? 25 : 16));
    button->setIconSize(codeMenu ? QSize(25, 16) : QSize(16, 16));
    button->setToolTip(row_.label);
    button->setAccessibleName(row_.label);
    button->setFixedSize(row_.width, kFormatBarButtonHeight);
    // The click handler outlives the loop, so it keeps a copy of the action and no reference to
    // the row.
    const FormatBarAction action = row_.action;
    connect(button, &QAbstractButton::clicked, this, [this, action] { choose(action); });
    row->addWidget(button);
    buttons_.emplace_back(button);
  }
  panel->setFixedSize(formatBarSize());
  // An explicit hide keeps the panel from appearing along with its window before show() has placed
  // it.
  panel->hide();
  panel_ = panel;
}

// May be called while the bar already shows: it then refreshes the buttons, moves the frame and
// takes on the new selection, without raising the panel or moving the focus again. Any refusal
// closes a bar that is open.
void WritingFormatBar::show() {
  BlockTextView* editor = view();
  if (!editor || refusal()) {
    close();
    return;
  }
  const std::optional<QRectF> line = firstLineInViewport();
  if (!line) {
    close();
    return;
  }
  // An editor that has moved to another window needs a new panel, since the old one is a child of
  // the former window.
  if (!panel_ || panel_->parentWidget() != editor->window()) {
    delete panel_.data();
    build();
  }
  refreshSelection();
  QWidget* window = editor->window();
  const QRectF inWindow(editor->viewport()->mapTo(window, line->topLeft().toPoint()), line->size());
  const QRect frame = formatBarFrame(inWindow, window->size());
  if (panel_->geometry() != frame) panel_->setGeometry(frame);
  // Set before the early return below, so a bar that is already open is compared with the new
  // selection and not closed by the next signal.
  shownRange_ = editor->selectedTextRange();
  if (panel_->isVisible()) return;
  panel_->show();
  panel_->raise();
  // Presses outside the editor don't reach a filter set on the editor, so the whole application is
  // watched, but only while the bar shows. The flag keeps installing and removing paired.
  if (!watchingApplication_) {
    qApp->installEventFilter(this);
    watchingApplication_ = true;
  }
  returnFocus();
  qCInfo(formatBarLog, "format bar shown at %d,%d (%dx%d) in the window; the editor %s the keyboard", frame.x(),
         frame.y(), frame.width(), frame.height(), editor->hasFocus() ? "has" : "lost");
}

// Can be called when nothing shows. With shownRange_ cleared, selectionMoved() does nothing until
// the next show(). A menu opened from the bar is left alone.
void WritingFormatBar::close() {
  shownRange_.reset();
  if (watchingApplication_) {
    qApp->removeEventFilter(this);
    watchingApplication_ = false;
  }
  if (panel_ && panel_->isVisible()) panel_->hide();
}

// Brings the four toggle buttons in line with the selection; the code, link and colour buttons are
// not touched.
void WritingFormatBar::refreshSelection() {
  if (!panel_ || !view()) return;
  for (const WritingStyle style :
       {WritingStyle::bold, WritingStyle::italic, WritingStyle::underline, WritingStyle::strike}) {
    // The style's enum value serves as the button's index, so these four styles must have the same
    // numbers as their actions in the bar.
    EditorControlButton* control = buttons_[static_cast<std::size_t>(style)];
    if (!control) continue;
    const StyleState state = writingStyleState(style);
    control->setChecked(state == StyleState::on);
    control->setMixed(state == StyleState::mixed);
    control->setProperty("state", stateName(state));
    control->updateHoverAppearance();
    control->update();
  }
}

StyleState WritingFormatBar::writingStyleState(WritingStyle style) const {
  BlockTextView* editor = view();
  if (!editor) return StyleState::off;
  return styleState(
      editor->input().formatting().attributeState([style](const EditorAttributes& a) { return isApplied(style, a); }));
}

void WritingFormatBar::returnFocus() {
  BlockTextView* editor = view();
  if (!editor) return;
  // The window comes first: focus set in an inactive window brings no keystrokes until that window
  // is active.
  if (QWidget* window = editor->window(); window && !window->isActiveWindow()) window->activateWindow();
  if (!editor->hasFocus()) editor->setFocus(Qt::OtherFocusReason);
}

// A menu opened here does not hold up this function: the buttons are refreshed and the focus
// returned while it is still open. The item chosen later therefore does its own refresh or closes
// the bar.
void WritingFormatBar::choose(FormatBarAction action) {
  BlockTextView* editor = view();
  if (!editor) return;
  EditorInput& input = editor->input();
  switch (action) {
  case FormatBarAction::bold: input.formatting().toggleTrait(InlineFormatting::Trait::bold); break;
  case FormatBarAction::italic: input.formatting().toggleTrait(InlineFormatting::Trait::italic); break;
  case FormatBarAction::underline: toggleUnderline(); break;
  case FormatBarAction::strikethrough: toggleStrikethrough(); break;
  case FormatBarAction::codeMenu:
    if (EditorControlButton* control = button(action))
      popUp(codeFormattingMenu(), control->mapToGlobal(QPoint(0, control->height() + 4)));
    break;
  case FormatBarAction::link:
    // The link editor takes the keyboard.
    close();
    input.formatting().editSelectedLink();
    return;
  case FormatBarAction::highlight: showColorMenu(true); break;
  case FormatBarAction::textColor: showColorMenu(false); break;
  }
  refreshSelection();
  returnFocus();
}

void WritingFormatBar::toggleUnderline() {
  if (BlockTextView* editor = view())
    editor->input().formatting().toggleWritingStyle(EditorKey::inlineUnderline, EditorKey::underlineStyle,
                                                    InputLabels::kUnderline);
}

void WritingFormatBar::toggleStrikethrough() {
  if (BlockTextView* editor = view())
    editor->input().formatting().toggleWritingStyle(EditorKey::inlineStrike, EditorKey::strikethroughStyle,
                                                    InputLabels::kStrikethrough);
}

void WritingFormatBar::setWritingColor(std::optional<WritingColor> color, bool highlight) {
  BlockTextView* editor = view();
  if (!editor) return;
  const EditorAppearance appearance = editor->appearance();
  // The change refers to this function's locals, so it has to be run before the call returns. An
  // empty colour is handed on as it is; it comes from the menu entry that has no swatch.
  editor->input().formatting().changeWritingAttributes(
      highlight ? kHighlightLabel : kTextColorLabel,
      [&](EditorAttributes& attributes) { applyWritingColor(attributes, color, highlight, appearance); });
  refreshSelection();
}

void WritingFormatBar::clearWritingFormatting() {
  BlockTextView* editor = view();
  if (!editor) return;
  editor->input().formatting().changeWritingAttributes(kClearFormattingLabel, clearFormatting);
  refreshSelection();
}

// The caller owns the menu. Without an editor it is still built, with its entries unticked and
// disabled.
std::unique_ptr<QMenu> WritingFormatBar::colorMenu(bool highlight) {
  auto menu = std::make_unique<QMenu>(colorMenuTitle(highlight));
  menu->setObjectName(highlight ? QStringLiteral("highlight-menu") : QStringLiteral("text-color-menu"));
  BlockTextView* editor = view();
  const bool enabled = editor && editor->input().formatting().writingAttributesEditable();
  const EditorAppearance appearance = editor ? editor->appearance() : EditorAppearance{};
  for (const ColorMenuEntry& entry : colorMenuEntries(highlight)) {
    QAction* item = menu->addAction(entry.title);
    item->setData(entry.tag);
    const std::optional<WritingColor> color = entry.color;
    const StyleState state = editor ? styleState(editor->input().formatting().attributeState(
                                          [&](const EditorAttributes& a) { return carriesColor(a, highlight, color); }))
                                    : StyleState::off;
    markItem(item, state);
    item->setEnabled(enabled);
    // The swatch shows the text colour in both menus.
    if (color) item->setIcon(swatch(*color, appearance));
    // The tag, not the colour, travels with the click; chooseColor() turns it back into a colour.
    const int tag = entry.tag;
    connect(item, &QAction::triggered, this, [this, tag, highlight] { chooseColor(tag, highlight); });
  }
  return menu;
}

std::unique_ptr<QMenu> WritingFormatBar::codeFormattingMenu() {
  auto menu = std::make_unique<QMenu>(QStringLiteral("Code formatting"));
  menu->setObjectName(QStringLiteral("code-formatting-menu"));
  menu->setToolTipsVisible(true);
  BlockTextView* editor = view();
  BlockEditorCoordinator* coordinator = editor ? editor->owner() : nullptr;
  // Inline code needs an editable, non-empty selection that contains no code. The block entry
  // needs all of that and also blocks that canTurnIntoCodeBlocks() accepts.
  const bool inlineEnabled =
      editor && !editor->isReadOnly() && !editor->selectedTextRange().isEmpty() && !editor->selectionContainsCode();
  bool blockEnabled = false;
  if (inlineEnabled && coordinator) {
    const std::vector<QString> ids = coordinator->selectedBlockIDs();
    std::vector<Block> chosen;
    // Walking the coordinator's list and not the ids gives the chosen blocks in the list's order,
    // and skips an id that is no longer in it.
    for (const Block& block : coordinator->lastBlocks())
      if (std::ranges::find(ids, block.id) != ids.end()) chosen.push_back(block);
    blockEnabled = canTurnIntoCodeBlocks(chosen, coordinator->taskEditing);
  }
  const QColor ink = primaryLabelColor(controls_.appearance());
  QAction* inlineCode = menu->addAction(controlSymbol(ControlSymbol::inlineCode, ink), QStringLiteral("Inline code"));
  inlineCode->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
  inlineCode->setData(0);
  inlineCode->setToolTip(QStringLiteral("Format the selected text as code within this paragraph"));
  markItem(inlineCode, editor ? writingStyleState(WritingStyle::code) : StyleState::off);
  inlineCode->setEnabled(inlineEnabled);
  // This entry is a command and not a state, so it gets no tick. Its tag 1 is what
  // chooseCodeFormat() tests for; inline code carries 0.
  QAction* codeBlock = menu->addAction(controlSymbol(ControlSymbol::codeBlock, ink), QStringLiteral("Code block"));
  codeBlock->setData(1);
  codeBlock->setToolTip(QStringLiteral("Turn the selected paragraphs into code blocks"));
  codeBlock->setEnabled(blockEnabled);
  for (QAction* item : {inlineCode, codeBlock}) {
    const int tag = item->data().toInt();
    connect(item, &QAction::triggered, this, [this, tag] { chooseCodeFormat(tag); });
  }
  return menu;
}

// Only one menu is open at a time, so the previous one goes first. popup() returns at once, so
// ownership is released here: a unique_ptr would destroy the menu while it shows. WA_DeleteOnClose
// frees it instead.
void WritingFormatBar::popUp(std::unique_ptr<QMenu> menu, QPoint global) {
  delete openMenu_.data();
  QMenu* shown = menu.release();
  shown->setAttribute(Qt::WA_DeleteOnClose);
  openMenu_ = shown;
  shown->popup(global);
}

void WritingFormatBar::showColorMenu(bool highlight) {
  BlockTextView* editor = view();
  if (!editor) return;
  // Under the selection's first line (its left end), or the view's corner.
  const std::optional<QRectF> line = firstLineInViewport();
  const QPoint at = line ? line->bottomLeft().toPoint() : QPoint(0, 0);
  popUp(colorMenu(highlight), editor->viewport()->mapToGlobal(at));
}

void WritingFormatBar::chooseColor(int tag, bool highlight) {
  setWritingColor(colorOfTag(tag), highlight);
}

void WritingFormatBar::chooseCodeFormat(int tag) {
  BlockTextView* editor = view();
  // Checked again, because the selection or the editor's state can have changed while the menu was
  // open.
  if (!editor || editor->isReadOnly() || editor->selectedTextRange().isEmpty()) return;
  BlockEditorCoordinator* coordinator = editor->owner();
  if (coordinator)
    coordinator->store().updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
  // Closed before the edit, so selection changes the edit causes find no bar to compare with. Tag
  // 1 then converts the selected blocks as a whole, and the other tag toggles code on the selected
  // text.
  close();
  if (tag == 1) {
    if (coordinator) KindChanges::turnInto(*coordinator, BlockKind::code, coordinator->selectedBlockIDs());
  } else {
    editor->input().formatting().toggleCode();
  }
  returnFocus();
}

void WritingFormatBar::selectionMoved() {
  BlockTextView* editor = view();
  if (!shownRange_ || !editor) return;
  // The signals can also come when the range ends up the same; comparing it keeps the bar open
  // then.
  if (editor->selectedTextRange() != *shownRange_) close();
}

// Serves both as the editor's filter, for its hiding, and as the application's, for presses.
// Events are passed on, so a press that closes the bar still does its work where it landed.
bool WritingFormatBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view() && event->type() == QEvent::Hide) close();
  // The application's filter also sees presses sent to window objects that are not widgets; these
  // are skipped, which makes the cast below valid.
  if (watchingApplication_ && event->type() == QEvent::MouseButtonPress && panel_ && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    // A press on the bar, or in a menu it opened, leaves it open.
    const bool inside = widget == panel_ || panel_->isAncestorOf(widget) || qobject_cast<QMenu*>(widget->window());
    if (!inside) close();
  }
  return QObject::eventFilter(watched, event);
}

} // namespace velmora
