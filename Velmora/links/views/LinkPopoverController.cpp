/*
 * Runs the link pop-up of an editor in its three forms: the choice after a paste, the hover card
 * and the edit form. The constructor records the range with its text and marks; show() builds the
 * form and position() places it, again whenever the host asks. Before a change to the text,
 * acceptMutation() has valid() compare the range with that record, so a pop-up whose text has
 * moved or changed closes instead of editing something else. Closing goes through
 * services_.dismiss, so actions copy what they need first, dismiss, and then work on the editor.
 */
#include "Velmora/links/views/LinkPopoverController.h"

#include "Velmora/controls/look/ElidedLabel.h"
#include "Velmora/dates/DatePickerButton.h"
#include "Velmora/dates/DatePickerInput.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/chips/EditorLinkEditing.h"
#include "Velmora/editor/chips/EditorLinks.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/links/views/LinkPopoverView.h"
#include "Velmora/pickers/views/PickerLook.h"
#include "Velmora/pickers/views/PickerRow.h"
#include "Velmora/pickers/views/PopupHost.h"
#include "Velmora/store/DelayedCalls.h"

#include "core/interchange/LinkAddress.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QTextCursor>

namespace velmora {

namespace link_popover {

// Joins the attributes that identify a run into one comparable string. The separator after each
// value keeps neighbours apart: row "1" with column "12" would otherwise read the same as row "11"
// with column "2". A missing attribute adds an empty field, so the later ones keep their places.
QString markOf(const EditorAttributes& attributes) {
  QString mark;
  for (const EditorKey key : {EditorKey::blockID, EditorKey::tableRow, EditorKey::tableColumn, EditorKey::link}) {
    const QVariant* value = attributes.find(key);
    mark += value ? value->toString() : QString();
    mark += QChar(0x1F);
  }
  if (const QVariant* chip = attributes.find(EditorKey::linkMention)) mark += QString::fromUtf8(chip->toByteArray());
  return mark;
}

} // namespace link_popover

LinkPopoverController::LinkPopoverController(BlockTextView& editor, TextRange range, LinkPopoverMode mode,
                                             std::optional<std::vector<TextRange>> targets, Services services,
                                             const PickerLook& look, std::optional<qsizetype> hoverIndex)
    : editor_(&editor),
      range_(range),
      mode_(mode),
      targets_(std::move(targets)),
      services_(std::move(services)),
      look_(std::make_unique<PickerLook>(look)) {
  const DocumentEditorText& text = editor.editorText();
  // A range past the end of the text leaves original_ empty, and valid() later refuses it, so
  // show() opens nothing.
  if (range.end() <= text.length()) {
    original_ = text.text(range);
    originalMention_ = EditorLinks::mention(text, range.location);
  }
  if (editor.owner()) source_ = editor.owner()->ref();
  sourceSnapshot_ = snapshot();
  // Keeps the anchor on a character of the link. For a range at 10 of length 5, a hover index of
  // 20 becomes 14 and a missing one becomes 10; an empty range yields its own location.
  hoverAnchorIndex_ = std::clamp<qsizetype>(hoverIndex.value_or(range.location), range.location,
                                            range.location + std::max<qsizetype>(0, range.length - 1));
}

LinkPopoverController::~LinkPopoverController() {
  close();
}

QWidget* LinkPopoverController::panel() const {
  return view_;
}

// Captures the text of the range and the marks of its runs. Run positions are stored relative to
// the start of the range. Without an editor, or with a range outside the text, the snapshot is
// empty, which differs from that of a real link.
LinkPopoverController::Snapshot LinkPopoverController::snapshot() const {
  Snapshot shot;
  if (!editor_) return shot;
  const DocumentEditorText& text = editor_->editorText();
  if (range_.location < 0 || range_.end() > text.length()) return shot;
  shot.text = text.text(range_);
  text.forEachRun(range_, [&](const EditorAttributes& attributes, TextRange run) {
    shot.marks.emplace_back(TextRange{run.location - range_.location, run.length}, link_popover::markOf(attributes));
    return true;
  });
  return shot;
}

// The pop-up may act while this holds: the editor shows the same content, in step with what is
// stored, and the range still carries the text and marks seen at construction. The cheap checks
// come first, and the bounds check comes before the text is read.
bool LinkPopoverController::valid() const {
  if (!editor_ || !editor_->owner() || !editor_->window()) return false;
  const BlockEditorCoordinator* owner = editor_->owner();
  if (!source_ || !(owner->ref() == *source_) || !owner->hasCurrentStoredContent()) return false;
  if (range_.location < 0 || range_.length < 1 || range_.end() > editor_->editorText().length()) return false;
  if (snapshot() != sourceSnapshot_) return false;
  // The range lies in blocks the editor holds now (whether those match the
  // library is hasCurrentStoredContent's check, for every shown block).
  QSet<QString> ids;
  // Text without a block id contributes nothing; a range with no id at all is refused below.
  editor_->editorText().forEachRun(EditorKey::blockID, range_, [&](const QVariant& value, TextRange) {
    if (value.isValid()) ids.insert(value.toString());
    return true;
  });
  if (ids.isEmpty()) return false;
  // The ids form a set, so a block split into several runs counts once. If the range touches two
  // blocks and the owner now holds one of them, held is 1 against 2 and the range is refused.
  qsizetype held = 0;
  for (const Block& block : owner->lastBlocks())
    if (ids.contains(block.id)) ++held;
  return held == ids.size();
}

// The gate in front of each action that leads to an edit. On refusal it also dismisses the pop-up,
// so callers simply return.
bool LinkPopoverController::acceptMutation() {
  if (valid() && editor_->owner()->canEditBlockControls()) return true;
  dismissSelf();
  return false;
}

void LinkPopoverController::dismissSelf() {
  if (services_.dismiss) services_.dismiss();
}

// Asks for the link at the first character of the range, then normalises it. An address
// LinkAddress::url refuses counts as no link, so the edit form then says "Add link" with an empty
// destination.
std::optional<QString> LinkPopoverController::linkURL() const {
  if (!editor_) return std::nullopt;
  const std::optional<QString> url = editor_->input().pointer().linkURL({range_.location, 1});
  if (!url) return std::nullopt;
  const std::optional<LinkURL> address = LinkAddress::url(*url);
  return address ? std::optional(address->absoluteString()) : std::nullopt;
}

// Returns false when nothing was shown. The hover card may open over text that cannot be edited,
// since opening and copying the link still work there; the other two forms need an editable text.
bool LinkPopoverController::show() {
  if (!valid() || !editor_->window()) return false;
  if (mode_ != LinkPopoverMode::hover && !editor_->owner()->canEditBlockControls()) return false;
  host_ = std::make_unique<PopupHost>(*editor_);
  host_->outsidePress = [this] { dismissSelf(); };
  host_->unavailable = [this] { dismissSelf(); };
  host_->reposition = [this] { position(); };
  // Escape closes it wherever the keyboard is (the page being read, the
  // sidebar, nowhere), unless what has the keyboard uses Escape itself.
  host_->escape = [this] { cancel(); };
  auto* view = new LinkPopoverView;
  view_ = view;
  view->setLook(*look_);
  view->resize(LinkPopoverSize::kWidth, LinkPopoverSize::kEditHeight);
  switch (mode_) {
  case LinkPopoverMode::paste: fillPaste(); break;
  case LinkPopoverMode::hover: fillHover(); break;
  case LinkPopoverMode::edit: fillEdit(); break;
  }
  // Set after the form is filled, when the buttons already exist.
  view->setMode(mode_);
  view->setAccessibleName(mode_ == LinkPopoverMode::edit ? view->heading()->fullText()
                                                         : QStringLiteral("Link options"));
  // Shown once placed, so it never passes under the resting pointer.
  if (!host_->show(view, PopupHost::Reveal::byOwner)) {
    host_.reset();
    return false;
  }
  position();
  // position() dismisses the pop-up when its anchor is out of sight or the range is no longer
  // valid, and close() clears view_.
  if (!view_) return false;
  view->show();
  view->raise();
  if (mode_ == LinkPopoverMode::edit) {
    view->urlInput()->field()->setFocus(Qt::PopupFocusReason);
    view->urlInput()->field()->selectAll();
  }
  return true;
}

// Can run more than once, as the destructor calls it too. The pending timer goes first, so it
// cannot fire for a card that is gone.
void LinkPopoverController::close() {
  dismissTask_.reset();
  hoverRegion_.reset();
  if (host_) {
    host_->close();
    host_.reset();
  }
  view_ = nullptr;
}

void LinkPopoverController::fillPaste() {
  // Ranges passed in by the caller decide the count; without them the links in the range are
  // counted. Two or more switch the wording to the plural.
  const std::size_t count = targets_ ? targets_->size() : EditorLinkEditing::compactLinkRanges(*editor_, range_).size();
  const bool several = count >= 2;
  view_->heading()->setFullText(several ? QStringLiteral("Paste %1 links as").arg(count)
                                        : QStringLiteral("Paste link as"));
  auto* keep =
      new PickerRow(several ? QStringLiteral("Keep URLs") : QStringLiteral("Keep URL"), QStringLiteral("link"), view_);
  auto* titles = new PickerRow(several ? QStringLiteral("Show titles") : QStringLiteral("Show title"),
                               QStringLiteral("textformat"), view_);
  for (PickerRow* row : {keep, titles}) {
    row->setLook(*look_);
    row->setAccessibleName(row->text());
    view_->buttons.push_back(row);
  }
  connect(keep, &QAbstractButton::clicked, this, [this] { cancel(); });
  connect(titles, &QAbstractButton::clicked, this, [this] { showTitles(); });
  // Starts on keeping the URL, so Return pressed straight after a paste leaves the text as it is.
  choose(0);
}

// Row 0 keeps the URL and row 1 shows the title, in the order fillPaste added them; handleKey
// reads selected_ by the same numbers. The chosen row also carries the return symbol.
void LinkPopoverController::choose(int row) {
  selected_ = row;
  if (!view_) return;
  for (std::size_t i = 0; i < view_->buttons.size(); ++i) {
    auto* pickerRow = qobject_cast<PickerRow*>(view_->buttons[i]);
    if (!pickerRow) continue;
    const bool chosen = static_cast<int>(i) == row;
    pickerRow->setChosen(chosen);
    pickerRow->setAccessory(chosen ? std::optional(QStringLiteral("return")) : std::nullopt);
    pickerRow->update();
  }
}

// The heading takes the first title found: that of a linked text in the library, the chip's own,
// the fetched page title, and last the domain. The local title also changes the subtitle and the
// wording of the open button.
void LinkPopoverController::fillHover() {
  const std::optional<QString> url = linkURL();
  const QString address = url.value_or(QString());
  const std::optional<QString> local = url && services_.localTitle ? services_.localTitle(address) : std::nullopt;
  QString heading;
  if (local) {
    heading = *local;
  } else if (originalMention_ && originalMention_->title) {
    heading = *originalMention_->title;
  } else if (std::optional<QString> fetched = services_.fetchedTitle ? services_.fetchedTitle(address) : std::nullopt) {
    heading = *fetched;
  } else {
    heading = LinkAddress::domain(address);
  }
  view_->heading()->setFullText(heading);
  view_->subtitle()->setFullText(local ? LinkPopoverTexts::kOpensInLibrary : address);
  view_->subtitle()->setToolTip(address);
  const PickerLook& look = *look_;
  const auto button = [&](const QString& title, const QString& symbol, auto action) {
    auto* made = new DatePickerButton(title, symbol, DatePickerButton::Style::plain, view_);
    // The card never takes the keyboard: a press that moved it off the
    // editor would close the card before its click lands.
    made->setFocusPolicy(Qt::NoFocus);
    made->setAppearance(look.appearance);
    made->setAccessibleName(title);
    connect(made, &QAbstractButton::clicked, this, action);
    view_->buttons.push_back(made);
    return made;
  };
  button(local ? QStringLiteral("Open in Velmora") : QStringLiteral("Open"),
         local ? QStringLiteral("doc.text") : QStringLiteral("arrow.up.right"), [this] { open(); });
  // Must stay the second button: position() enables or disables buttons[1] as the text becomes
  // editable or not.
  button(QStringLiteral("Edit"), QStringLiteral("pencil"), [this] {
    edit();
  })->setEnabled(editor_->owner()->canEditBlockControls());
  button(QStringLiteral("Copy link"), QStringLiteral("doc.on.doc"), [this] { copyLink(); });
  // Without a pointerLocation service the last known pointer position is used again.
  view_->pointerChanged = [this] {
    updateHoverPointer(services_.pointerLocation ? services_.pointerLocation() : std::optional(lastPointer_));
  };
}

// Fills both fields from the link and wires them. For a chip the label is its own title, else the
// fetched one, else the fallback; for a plain link or bare text it is the text of the range.
void LinkPopoverController::fillEdit() {
  const std::optional<QString> url = linkURL();
  view_->heading()->setFullText(url ? QStringLiteral("Edit link") : QStringLiteral("Add link"));
  QString label = original_;
  if (originalMention_) {
    std::optional<QString> fetched =
        services_.fetchedTitle ? services_.fetchedTitle(originalMention_->url) : std::nullopt;
    label = originalMention_->title ? *originalMention_->title : fetched.value_or(originalMention_->fallbackTitle());
  }
  // Kept so that confirm() can tell an untouched label from a typed one.
  originalLabel_ = label;
  view_->titleInput()->field()->setText(label);
  view_->urlInput()->field()->setText(url.value_or(QString()));
  view_->urlInput()->setAppearance(look_->appearance);
  view_->titleInput()->setAppearance(look_->appearance);
  // Typing in either field takes back the error that confirm() put up.
  const auto clearError = [this] {
    if (!view_) return;
    view_->urlInput()->setInvalid(false);
    view_->message()->setFullText(QString());
  };
  connect(view_->titleInput()->field(), &QLineEdit::textEdited, this, clearError);
  connect(view_->urlInput()->field(), &QLineEdit::textEdited, this, clearError);
  connect(view_->titleInput()->field(), &QLineEdit::returnPressed, this, [this] { confirm(); });
  connect(view_->urlInput()->field(), &QLineEdit::returnPressed, this, [this] { confirm(); });
  // Escape in either field cancels the form (focus back to the editor).
  view_->titleInput()->field()->installEventFilter(this);
  view_->urlInput()->field()->installEventFilter(this);
  const auto button = [&](const QString& title, DatePickerButton::Style style, auto action) {
    auto* made = new DatePickerButton(title, QString(), style, view_);
    made->setAppearance(look_->appearance);
    made->setAccessibleName(title);
    connect(made, &QAbstractButton::clicked, this, action);
    view_->buttons.push_back(made);
    return made;
  };
  // A chip can turn into its URL or lose its link, a plain text link can only lose it, and text
  // without a link gets neither button. Having any of these makes the form taller, see
  // panelHeight().
  if (originalMention_) {
    view_->presentationButtons.push_back(
        button(QStringLiteral("Show URL"), DatePickerButton::Style::plain, [this] { showURL(); }));
    view_->presentationButtons.push_back(
        button(QStringLiteral("Remove link"), DatePickerButton::Style::plain, [this] { remove(); }));
  } else if (url) {
    view_->presentationButtons.push_back(
        button(QStringLiteral("Remove link"), DatePickerButton::Style::plain, [this] { remove(); }));
  }
  button(QStringLiteral("Cancel"), DatePickerButton::Style::plain, [this] { cancel(); });
  button(QStringLiteral("Apply"), DatePickerButton::Style::primary, [this] { confirm(); });
  // Tab goes from the text to the destination, then through the buttons.
  QWidget* previous = view_->titleInput()->field();
  QWidget::setTabOrder(previous, view_->urlInput()->field());
  previous = view_->urlInput()->field();
  for (QAbstractButton* each : view_->buttons) {
    QWidget::setTabOrder(previous, each);
    previous = each;
  }
}

double LinkPopoverController::panelHeight() const {
  switch (mode_) {
  case LinkPopoverMode::paste: return LinkPopoverSize::kPasteHeight;
  case LinkPopoverMode::hover: return LinkPopoverSize::kHoverHeight;
  case LinkPopoverMode::edit:
    return view_ && !view_->presentationButtons.empty() ? LinkPopoverSize::kEditHeightWithPresentation
                                                        : LinkPopoverSize::kEditHeight;
  }
  return LinkPopoverSize::kEditHeight;
}

// The space between the carets on either side of the character, in viewport coordinates. At a line
// break the second caret is on another line or further left, so a width of 8 stands in and the
// rectangle is never empty in width.
QRectF LinkPopoverController::characterRect(qsizetype at) const {
  const int position = editor_->editorText().documentPosition(at);
  QTextCursor cursor(editor_->document());
  cursor.setPosition(position);
  const QRect before = editor_->cursorRect(cursor);
  cursor.setPosition(position + 1);
  const QRect after = editor_->cursorRect(cursor);
  if (after.top() != before.top() || after.left() <= before.left())
    return QRectF(before.left(), before.top(), 8, before.height());
  return QRectF(before.left(), before.top(), after.left() - before.left(), before.height());
}

// Places the panel afresh from the current layout, and is also the point where an outdated pop-up
// notices and dismisses itself. Scrolling or wrapping changes the rectangles, so none are kept
// from one call to the next except in hoverRegion_.
void LinkPopoverController::position() {
  if (!host_ || !view_) return;
  if (!valid() || (mode_ != LinkPopoverMode::hover && !editor_->owner()->canEditBlockControls())) {
    dismissSelf();
    return;
  }
  if (mode_ == LinkPopoverMode::hover && !view_->buttons.empty() && view_->buttons.size() >= 2)
    view_->buttons[1]->setEnabled(editor_->owner()->canEditBlockControls());
  const QRectF visible = QRectF(editor_->viewport()->rect());
  // The link, one rectangle per line it covers.
  std::vector<QRectF> links;
  QRectF line;
  for (qsizetype at = range_.location; at < range_.end(); ++at) {
    const QRectF rect = characterRect(at);
    // Characters whose tops differ by less than 1 share a line and are merged; a larger step
    // closes the line and starts the next. A link wrapped once thus gives two rectangles.
    if (!line.isNull() && std::abs(rect.top() - line.top()) < 1) {
      line = line.united(rect);
    } else {
      if (!line.isNull()) links.push_back(line);
      line = rect;
    }
    // Bounds the work on very long ranges: what lies beyond adds no rectangles.
    if (at - range_.location > 2000) break;
  }
  if (!line.isNull()) links.push_back(line);
  std::vector<QRectF> shownLinks;
  for (const QRectF& rect : links) {
    const QRectF clipped = rect.intersected(visible);
    // Cut to the viewport before the conversion to window coordinates, so lines scrolled out of
    // sight take no part in the hover region.
    if (!clipped.isEmpty()) shownLinks.push_back(host_->toWindow(clipped));
  }
  // A paste anchors at its last character, hover at the character under the pointer, and edit at
  // the start of the link.
  const qsizetype anchorIndex = mode_ == LinkPopoverMode::paste   ? range_.end() - 1
                                : mode_ == LinkPopoverMode::hover ? hoverAnchorIndex_
                                                                  : range_.location;
  const QRectF anchorCharacter = host_->toWindow(characterRect(anchorIndex));
  QRectF anchor = anchorCharacter;
  if (mode_ == LinkPopoverMode::hover) {
    const double middle = anchorCharacter.center().y();
    const auto found =
        std::ranges::find_if(shownLinks, [&](const QRectF& r) { return r.top() <= middle && middle <= r.bottom(); });
    // The hovered line has been scrolled out of view, so the card has nothing left to hang on.
    if (found == shownLinks.end()) {
      dismissSelf();
      return;
    }
    anchor = *found;
  }
  const QRectF bounds = host_->area();
  const double height = panelHeight();
  const double widest = mode_ == LinkPopoverMode::paste ? LinkPopoverSize::kPasteWidth : LinkPopoverSize::kWidth;
  const double width = std::min(bounds.width(), widest);
  // Below the anchor with a gap of 6, else above it. With an anchor from 560 to 580, a height of
  // 200 and an area ending at 600, y is first 586, which would reach 786, so it becomes 354.
  double y = anchor.bottom() + 6;
  if (y + height > bounds.bottom()) y = std::min(anchor.top() - 6 - height, bounds.bottom() - height);
  double x = mode_ == LinkPopoverMode::hover ? anchorCharacter.left() - 24 : anchor.left() - 8;
  // Clamped to the area: with bounds from 0 to 800 and a width of 300, an x of 700 becomes 500.
  x = std::min(std::max(x, bounds.left()), bounds.right() - width);
  // Comes last, so in an area too low for the panel the top edge stays visible and the bottom runs
  // over.
  y = std::max(y, bounds.top());
  const QRect frame = QRectF(x, y, width, height).toRect();
  host_->place(frame);
  view_->layoutForm();
  // Recorded from the placed frame, so keepsHoverOpen() judges the pointer against what is on
  // screen now.
  if (mode_ == LinkPopoverMode::hover) hoverRegion_ = LinkHoverRegion{shownLinks, anchor, QRectF(frame)};
}

// The panel itself wins, even where it covers another link. Elsewhere in the region the card stays
// unless the pointer is exactly on a different link.
bool LinkPopoverController::keepsHoverOpen(QPointF windowPoint) const {
  if (!hoverRegion_) return false;
  if (hoverRegion_->panel.contains(windowPoint)) return true;
  if (!hoverRegion_->contains(windowPoint)) return false;
  // On the way to the panel the pointer may cross another link: that one
  // gets its own pop-up, so this one lets go.
  if (editor_ && editor_->window()) {
    const QPointF inViewport = editor_->viewport()->mapFrom(editor_->window(), windowPoint);
    // The layout hit test works in document coordinates, so the scroll offsets are added to the
    // viewport point. It returns -1 where no text lies exactly under the point, and the card then
    // stays.
    const QPointF inDocument =
        inViewport + QPointF(editor_->horizontalScrollBar()->value(), editor_->verticalScrollBar()->value());
    const int hit = editor_->document()->documentLayout()->hitTest(inDocument, Qt::ExactHit);
    if (hit >= 0) {
      const std::optional<TextRange> link =
          editor_->input().pointer().linkRange(editor_->editorText().textPosition(hit));
      if (link && *link != range_) return false;
    }
  }
  return true;
}

// Called with pointer moves, or with nothing when the position is unknown. A point inside the
// region cancels the pending dismissal; anything else starts one.
void LinkPopoverController::updateHoverPointer(std::optional<QPointF> windowPoint) {
  if (mode_ != LinkPopoverMode::hover) return;
  if (windowPoint) lastPointer_ = *windowPoint;
  if (windowPoint && keepsHoverOpen(*windowPoint)) {
    dismissTask_.reset();
    return;
  }
  // A running timer is left alone, so further moves outside do not put the dismissal off.
  if (dismissTask_ || !services_.delays) return;
  // The 400 ms let the pointer cross a gap on its way to the card. When they are over, the
  // position is read again, so a pointer that has come back keeps the card open.
  dismissTask_ = services_.delays->after(std::chrono::milliseconds(400), [this] {
    dismissTask_.reset();
    if (services_.pointerLocation)
      if (const std::optional<QPointF> now = services_.pointerLocation()) lastPointer_ = *now;
    if (keepsHoverOpen(lastPointer_)) return;
    // With a pointerLeft service, the decision to close is handed to it.
    if (services_.pointerLeft)
      services_.pointerLeft();
    else
      dismissSelf();
  });
}

// Returns true when the key is used up. The edit form leaves keys to its fields. The hover card
// closes on any key but consumes only Escape, so a typed letter is not swallowed.
bool LinkPopoverController::handleKey(QKeyEvent& event) {
  switch (mode_) {
  case LinkPopoverMode::edit: return false;
  case LinkPopoverMode::hover:
    if (event.key() == Qt::Key_Escape) {
      dismissSelf();
      return true;
    }
    dismissSelf();
    return false;
  case LinkPopoverMode::paste: break;
  }
  // With a modifier held the paste choice neither acts nor closes; Shift+Return, for one, is
  // passed on.
  const Qt::KeyboardModifiers held =
      event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (!valid() || held) return false;
  switch (event.key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Tab:
    // Keeping the URL needs no edit, as the pasted text already shows it.
    if (selected_ == 1)
      showTitles();
    else
      dismissSelf();
    return true;
  case Qt::Key_Escape: dismissSelf(); return true;
  case Qt::Key_Down: choose(1); return true;
  case Qt::Key_Up: choose(0); return true;
  // Any other key means the writing goes on: the choice closes and the key is passed on.
  default: dismissSelf(); return false;
  }
}

void LinkPopoverController::showTitles() {
  if (!acceptMutation()) return;
  // Copied before dismissSelf(), so nothing after it reads this object. The editor is held by a
  // QPointer because it may be gone when the callback returns. The other actions follow the same
  // pattern.
  QPointer<BlockTextView> editor = editor_;
  const TextRange range = range_;
  const auto targets = targets_;
  dismissSelf();
  if (editor) EditorLinkEditing::showTitles(*editor, range, targets);
}

// Does not dismiss the card itself; the service receives the range and takes it from there.
void LinkPopoverController::edit() {
  if (!acceptMutation()) return;
  if (services_.edit) services_.edit(range_);
}

void LinkPopoverController::open() {
  // The link is read while the range is still valid. An outdated card closes without opening
  // anything.
  const std::optional<QString> url = valid() ? linkURL() : std::nullopt;
  auto openLink = services_.openLink;
  dismissSelf();
  if (url && openLink) openLink(*url);
}

void LinkPopoverController::copyLink() {
  if (valid())
    if (const std::optional<QString> url = linkURL()) QApplication::clipboard()->setText(*url);
  dismissSelf();
}

// Takes the same path as remove(), apart from the flag that has removeLink put the URL in place.
void LinkPopoverController::showURL() {
  if (!acceptMutation()) return;
  QPointer<BlockTextView> editor = editor_;
  const TextRange range = range_;
  auto local = services_.localTitle;
  auto fetched = services_.fetchedTitle;
  dismissSelf();
  if (editor) EditorLinkEditing::removeLink(*editor, range, true, local, fetched);
}

void LinkPopoverController::remove() {
  if (!acceptMutation()) return;
  QPointer<BlockTextView> editor = editor_;
  const TextRange range = range_;
  auto local = services_.localTitle;
  auto fetched = services_.fetchedTitle;
  dismissSelf();
  if (editor) EditorLinkEditing::removeLink(*editor, range, false, local, fetched);
}

// An address that cannot be parsed keeps the form open, marks the field and returns the keyboard
// to it; nothing is changed in the text until the destination is accepted.
void LinkPopoverController::confirm() {
  if (!acceptMutation() || !view_) return;
  const std::optional<LinkURL> url = LinkAddress::url(view_->urlInput()->field()->text());
  if (!url) {
    view_->urlInput()->setInvalid(true);
    view_->message()->setFullText(LinkPopoverTexts::kInvalidDestination);
    view_->urlInput()->field()->setFocus(Qt::OtherFocusReason);
    return;
  }
  const QString text = view_->titleInput()->field()->text().trimmed();
  std::optional<QString> label;
  // A label left untouched keeps the chip's own title, even if there is none. If a chip without a
  // title showed the fetched "Example", applying a new address does not store "Example" as its
  // title. An emptied field gives no label either.
  if (originalMention_ && text == originalLabel_)
    label = originalMention_->title;
  else if (!text.isEmpty())
    label = text;
  QPointer<BlockTextView> editor = editor_;
  const TextRange range = range_;
  const bool compact = originalMention_.has_value();
  dismissSelf();
  if (!editor) return;
  EditorLinkEditing::changeLink(*editor, range, url->absoluteString(), label, compact);
  // The form had the keyboard; without this, typing would not continue in the editor.
  if (editor->isVisible()) editor->setFocus(Qt::OtherFocusReason);
}

// Catches Escape in the two fields of the edit form and leaves the other events to the base class.
bool LinkPopoverController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || mode_ != LinkPopoverMode::edit || !view_ ||
      (watched != view_->titleInput()->field() && watched != view_->urlInput()->field()))
    return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Escape) return QObject::eventFilter(watched, event);
  cancel();
  return true;
}

void LinkPopoverController::cancel() {
  QPointer<BlockTextView> editor = editor_;
  // Focus goes back only to the editor still showing what the form was for.
  const bool sameContent =
      editor && (editor->owner() ? source_ && editor->owner()->ref() == *source_ : !source_.has_value());
  const bool edit = mode_ == LinkPopoverMode::edit;
  dismissSelf();
  // The paste and hover forms do not take the focus when shown, so there is none to give back.
  if (edit && sameContent && editor && editor->isVisible()) editor->setFocus(Qt::OtherFocusReason);
}

} // namespace velmora
