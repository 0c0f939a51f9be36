/*
 * Shows the outline, references and explore buttons for one piece of writing, and the popover that
 * lists where it is referenced. refresh() works out from the store which buttons show, and runs on
 * store changes and from setContent(). Whether the popover is open is held by the presentation:
 * clicks, keys and outside presses only change that, and presentedChanged() then builds or closes
 * the widget. The highlight is kept as a reference id in selection_, so it outlasts the rows,
 * which are rebuilt whenever a refresh finds the popover open.
 */
#include "Velmora/library/views/ThoughtNavigationControls.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/Popover.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/PlainLabel.h"
#include "Velmora/controls/look/PopupPlacement.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/controls/look/WindowPopup.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/StoreNeighbours.h"

#include "core/model/Availability.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr int kPopoverWidth = 340;
constexpr int kListMaximumHeight = 320;

const QString kOutlineSymbol = QStringLiteral("list.bullet.indent");
const QString kReferencesSymbol = QStringLiteral("link");
const QString kExploreSymbol = QStringLiteral("point.3.connected.trianglepath.dotted");

QColor controlsInk(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 190);
}
QColor controlsSecondaryInk(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

// One reference in the popover: its thought's title on one line over the
// excerpt on at most three, each ending in "…" when it needs more; the
// excerpt in the secondary colour. The row paints its own highlight, so the
// labels keep their colours.
class ReferenceRow final : public QAbstractButton {
public:
  // The object name carries the reference's id, and moveHighlight() finds the row to mark by it,
  // so the two must build the name alike.
  ReferenceRow(const WritingReference& reference, Appearance appearance, QWidget* parent)
      : QAbstractButton(parent), appearance_(appearance) {
    setObjectName(QStringLiteral("reference-") + reference.id);
    // The keyboard belongs to the popover's key handler; a row that took the focus on a click
    // would take the arrow keys away from it.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    // As wide as the list, however long its title; as tall as its lines.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setToolTip(QStringLiteral("Open the reference in its original context"));
    setAccessibleName(reference.title);
    setAccessibleDescription(reference.excerpt);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(5);
    QLabel* title = elidedTextLabel(reference.title, 13, QFont::Medium, controlsInk(appearance), this);
    title->setObjectName(QStringLiteral("reference-title"));
    QLabel* excerpt = elidedLinesLabel(reference.excerpt, 3, 12, QFont::Normal, controlsSecondaryInk(appearance), this);
    excerpt->setObjectName(QStringLiteral("reference-excerpt"));
    // Hidden rather than left blank: a layout gives a hidden label neither height nor spacing, so
    // a reference without an excerpt is a one-line row.
    excerpt->setVisible(!reference.excerpt.isEmpty());
    for (QLabel* label : {title, excerpt}) {
      // Inside a button a label would draw in the button's ink.
      label->setForegroundRole(QPalette::WindowText);
      // Hover and presses over the text must reach the row itself, which is what highlights and is
      // clicked.
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
      column->addWidget(label);
    }
  }
  void setSelected(bool selected) {
    selected_ = selected;
    setProperty("selected", selected);
    update();
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }
  bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
  int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
  void paintEvent(QPaintEvent*) override {
    SurfaceInput input;
    input.selected = selected_;
    input.hovered = underMouse();
    input.pressed = isDown();
    input.enabled = isEnabled();
    input.windowActive = window()->isActiveWindow();
    input.appearance = appearance_;
    const SurfaceLook look = surfaceLook(input);
    // A look with a fully transparent fill needs no drawing: the popover's own colour shows
    // between the labels.
    if (look.fill.alpha() == 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
  }

private:
  Appearance appearance_;
  bool selected_ = false;
};

// The list of rows: as tall as its rows at its width (they wrap), at most
// the list's maximum, then scrolling.
class ReferenceList final : public QScrollArea {
public:
  explicit ReferenceList(QWidget* parent) : QScrollArea(parent) {}
  // Rows wrap, so their height depends on the width they get. Rows 250 high give a list 250 high;
  // rows 400 high pass the maximum of 320, are measured again at the width left beside a scroll
  // bar, and end at 320. Before a widget is set there is nothing to measure and the base hint
  // serves.
  QSize sizeHint() const override {
    QWidget* rows = widget();
    if (!rows) return QScrollArea::sizeHint();
    const int width = contentsRect().width();
    const auto rowsHeight = [rows](int at) {
      return rows->hasHeightForWidth() ? rows->heightForWidth(at) : rows->sizeHint().height();
    };
    int height = rowsHeight(width);
    if (height > maximumHeight()) height = rowsHeight(width - verticalScrollBar()->sizeHint().width());
    return {QScrollArea::sizeHint().width(), std::min(height, maximumHeight())};
  }
};

} // namespace

QString ThoughtNavigationControls::referencesHelp(std::size_t count) {
  if (count == 1) return QStringLiteral("See where this thought is referenced");
  return QStringLiteral("See %1 references to this thought").arg(count);
}

// Builds the three buttons and ties them to the store, but makes no popover; that happens on first
// presenting it. The controls start hidden and stay so until refresh() finds a ref that is
// available in the library.
ThoughtNavigationControls::ThoughtNavigationControls(AppStore& store, Appearance appearance, QWidget* parent)
    : QWidget(parent), store_(store), appearance_(appearance) {
  setObjectName(QStringLiteral("thought-navigation"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  const QColor ink = controlsInk(appearance_);
  outline_ =
      ControlButton::toolbarIcon(symbolIcon(kOutlineSymbol, ink), QStringLiteral("Outline"),
                                 QStringLiteral("Show or hide outline · Ctrl+Shift+O"), ControlEmphasis::quiet, this);
  outline_->setObjectName(QStringLiteral("thought-outline-button"));
  references_ = ControlButton::toolbarIcon(symbolIcon(kReferencesSymbol, ink), QStringLiteral("Referenced by"),
                                           std::nullopt, ControlEmphasis::quiet, this);
  references_->setObjectName(QStringLiteral("thought-references-button"));
  exploreButton_ = ControlButton::toolbarIcon(
      symbolIcon(kExploreSymbol, ink), QStringLiteral("Explore connections"),
      QStringLiteral("Explore this thought’s connections on a canvas · Ctrl+Shift+E"), ControlEmphasis::quiet, this);
  exploreButton_->setObjectName(QStringLiteral("thought-explore-button"));
  for (ControlButton* button : {outline_, references_, exploreButton_}) row->addWidget(button);

  presentation_ = new PopoverPresentation(this);
  connect(presentation_, &PopoverPresentation::presentedChanged, this, &ThoughtNavigationControls::presentedChanged);
  connect(outline_, &ControlButton::clicked, this, [this] {
    // The outline and the references popover are not left open together by this button: the
    // popover closes before the outline is toggled.
    presentation_->setPresented(false);
    store_.neighbours().browsing().toggleEditorOutline(store_);
  });
  // A press that closed the popover from outside must not open it again:
  // the release on the button carries that press's verdict.
  references_->installEventFilter(this);
  // For a mouse click the event filter has already toggled on the release, just before this
  // signal, and the flag says so; toggling again would undo it. A click without a release, as from
  // the keyboard, finds the flag down and toggles here. The flag is lowered either way, ready for
  // the next click.
  connect(references_, &ControlButton::clicked, this, [this] {
    if (!toggledByRelease_) presentation_->toggle(nullptr);
    toggledByRelease_ = false;
  });
  connect(exploreButton_, &ControlButton::clicked, this, [this] {
    if (ref_ && explore_) explore_(*ref_);
  });
  for (auto signal : {&AppStore::pagesChanged, &AppStore::outlineChanged})
    connect(&store_, signal, this, &ThoughtNavigationControls::refresh);
  connect(&store_, &AppStore::libraryChanged, this, &ThoughtNavigationControls::refresh);
  setVisible(false);
}

// Done here, while the members still exist. Children left to QWidget's destructor go after the
// members, when the filter and the key callbacks would have nothing valid to work on.
ThoughtNavigationControls::~ThoughtNavigationControls() {
  deletePopover();
}

// Unlike closePopover(), deletes at once and leaves the editor's focus alone. It suits a popover
// that goes because its subject or its owner goes, and must not be called from within the
// popover's own events.
void ThoughtNavigationControls::deletePopover() {
  // Out of the filter first: a widget being destroyed still sends events
  // (its hiding, its layout going), and those must not come back here to
  // close a popover that is half gone.
  QFrame* popover = popover_.data();
  if (!popover) return;
  popover_.clear();
  popoverRows_ = nullptr;
  keys_ = nullptr;
  popover->removeEventFilter(this);
  delete popover;
}

void ThoughtNavigationControls::setAppearance(Appearance appearance) {
  appearance_ = appearance;
  const QColor ink = controlsInk(appearance_);
  // The ink is drawn into the icons, so a new appearance needs new icons as well as new button
  // colours.
  outline_->setIcon(symbolIcon(kOutlineSymbol, ink));
  references_->setIcon(symbolIcon(kReferencesSymbol, ink));
  exploreButton_->setIcon(symbolIcon(kExploreSymbol, ink));
  for (ControlButton* button : {outline_, references_, exploreButton_}) button->setAppearance(appearance_);
}

// Setting the same ref again only refreshes, so an open popover and its highlight survive. A
// different ref drops both.
void ThoughtNavigationControls::setContent(const std::optional<ContentRef>& ref) {
  if (ref == ref_) {
    refresh();
    return;
  }
  // Other writing: a fresh start.
  const bool wasPresented = presentation_->isPresented();
  ref_ = ref;
  selection_ = {};
  if (wasPresented) {
    // With its signals blocked the presentation closes without reaching closePopover(), which
    // would send the keyboard to the editor merely because the content changed. The popover is
    // therefore deleted by hand, and the refresh below puts the button's selected state right.
    const QSignalBlocker blocker(presentation_);
    presentation_->setPresented(false);
    deletePopover();
  }
  refresh();
}

// Returns a reference, hence the static empty list for when there is no ref. It is asked for anew
// at each use rather than stored, so the popover's keys and rows go by the library as it stands.
const std::vector<WritingReference>& ThoughtNavigationControls::currentReferences() {
  static const std::vector<WritingReference> none;
  if (!ref_) return none;
  return structure_.references(store_.archive().collection, *ref_);
}

// Goes from the broadest condition to the narrowest: no available writing hides everything and
// ends here, so the later steps can rely on ref_; search or settings on top disables the buttons
// and closes the popover; then each button follows its own content. The popover is refilled last,
// after each reason to close it has been dealt with.
void ThoughtNavigationControls::refresh() {
  const Collection& library = store_.archive().collection;
  const bool shown = ref_ && isAvailable(library, *ref_);
  setVisible(shown);
  if (!shown) {
    presentation_->setPresented(false);
    return;
  }
  const InterfaceState& ui = store_.interface();
  const bool covered = ui.showSearch || ui.showSettings;
  setEnabled(!covered);
  if (covered) presentation_->setPresented(false);
  const bool headings = !structure_.outline(library, *ref_).empty();
  // While the outline is showing the button stays even if the last heading is gone; otherwise
  // there would be no button left to close it with.
  outline_->setVisible(headings || ui.showEditorOutline);
  outline_->setSelected(ui.showEditorOutline);
  const std::vector<WritingReference>& references = currentReferences();
  references_->setVisible(!references.empty());
  if (!references.empty()) references_->setToolTip(referencesHelp(references.size()));
  // A popover whose last reference has just gone would be an empty frame under a hidden button.
  if (references.empty()) presentation_->setPresented(false);
  references_->setSelected(presentation_->isPresented());
  if (popover_) fillPopover();
}

// Watches two objects: the references button, for the release that ends a click, and the popover,
// for being hidden from elsewhere. Both events are still passed on, so the button goes on to emit
// its click.
bool ThoughtNavigationControls::eventFilter(QObject* watched, QEvent* event) {
  if (watched == references_ && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The same conditions that make a release a click: left button, still over the button, and
    // enabled. A press dragged off the button toggles nothing and leaves the flag down.
    if (mouse->button() == Qt::LeftButton && references_->rect().contains(mouse->position().toPoint()) &&
        references_->isEnabled()) {
      presentation_->toggle(mouse);
      toggledByRelease_ = true;
    }
  } else if (watched == popover_ && event->type() == QEvent::Hide) {
    // Closed by a click outside it.
    presentation_->setPresented(false);
  }
  return QWidget::eventFilter(watched, event);
}

void ThoughtNavigationControls::presentedChanged(bool presented) {
  references_->setSelected(presented);
  if (presented)
    showPopover();
  else
    closePopover();
}

// Order matters here. popover_ and popoverRows_ are set before fillPopover(), which does nothing
// without them; the selection is reconciled before the rows are made, since they are marked from
// it; and the size is settled before placing. An open popover is left as it is.
void ThoughtNavigationControls::showPopover() {
  if (popover_ || !ref_) return;
  auto* popover = new QFrame(this);
  popover_ = popover;
  popover->setObjectName(QStringLiteral("references-popover"));
  // Deletion is left to closePopover() and deletePopover(), which clear the pointers first.
  popover->setAttribute(Qt::WA_DeleteOnClose, false);
  popover->setFixedWidth(kPopoverWidth);
  QPalette palette = popover->palette();
  palette.setColor(QPalette::Window, paletteColor(PaletteColor::floating, appearance_));
  popover->setPalette(palette);
  popover->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(popover);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
  QLabel* title = plainTextLabel(QStringLiteral("Referenced by"), 17, QFont::Medium, controlsInk(appearance_), popover);
  title->setContentsMargins(8, 0, 8, 0);
  column->addWidget(title);
  auto* scroll = new ReferenceList(popover);
  scroll->setObjectName(QStringLiteral("references-list"));
  // The popover's 340 less the column's margins of 16 on each side: 308.
  scroll->setFixedWidth(kPopoverWidth - 32);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setMaximumHeight(kListMaximumHeight);
  scroll->viewport()->setAutoFillBackground(false);
  auto* rows = new QWidget(scroll);
  rows->setAutoFillBackground(false);
  popoverRows_ = new QVBoxLayout(rows);
  popoverRows_->setContentsMargins(0, 0, 0, 0);
  popoverRows_->setSpacing(3);
  scroll->setWidget(rows);
  column->addWidget(scroll);

  // The callbacks capture only this object and look the references up when called, so they hold no
  // row or reference that a refill could remove.
  keys_ = new NavigationPopoverKeys(popover);
  keys_->move = [this](int offset) { moveHighlight(offset); };
  keys_->choose = [this] { chooseHighlighted(); };
  keys_->cancel = [this] { presentation_->setPresented(false); };
  keys_->selectedLabel = [this]() -> std::optional<QString> {
    for (const WritingReference& reference : currentReferences())
      if (selection_.id && reference.id == *selection_.id)
        return reference.title + QStringLiteral(", ") + reference.excerpt;
    return std::nullopt;
  };
  keys_->focusOnAppear = true;

  std::vector<QString> ids;
  for (const WritingReference& reference : currentReferences()) ids.push_back(reference.id);
  selection_.reconcile(ids);
  fillPopover();
  popover->installEventFilter(this);
  WindowPopup* popup = WindowPopup::show(popover, *this);
  if (!popup) {
    closePopover();
    return;
  }
  // A press elsewhere (the button's own included: the presentation keeps its
  // release from opening it again) or the window going to the back closes it.
  const auto dismiss = [this] { presentation_->setPresented(false); };
  popup->outsidePress = [dismiss](QWidget*) { dismiss(); };
  popup->unavailable = dismiss;
  popup->reposition = [this] { placePopover(); };
  popover->adjustSize();
  placePopover();
  keys_->setFocus(Qt::PopupFocusReason);
}

void ThoughtNavigationControls::placePopover() {
  // Also called back by the popup when it needs a new position, by which time the popover may be
  // gone.
  if (!popover_) return;
  // Centred under the button, inside the window.
  const QRect anchor(references_->mapTo(window(), QPoint(0, 0)), references_->size());
  // The left edge is the button's centre less half the width: a centre at 500 gives 500 - 170 =
  // 330, before the window's bounds are applied.
  popover_->setGeometry(PopupPlacement::beside(anchor, popover_->size(), PopupPlacement::bounds(*this), 6,
                                               anchor.center().x() - kPopoverWidth / 2));
}

// Replaces all the rows. takeAt() hands over the layout item but not its widget, so both are
// deleted; the closing stretch has no widget, and deleting null does nothing.
void ThoughtNavigationControls::fillPopover() {
  if (!popover_ || !popoverRows_) return;
  while (QLayoutItem* item = popoverRows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  std::vector<QString> ids;
  for (const WritingReference& reference : currentReferences()) {
    ids.push_back(reference.id);
    auto* row = new ReferenceRow(reference, appearance_, popoverRows_->parentWidget());
    row->setSelected(selection_.id == reference.id);
    // The reference is captured by value, since the list it came from may change while the row is
    // still there to be clicked.
    connect(row, &QAbstractButton::clicked, this, [this, reference] { openReference(reference); });
    popoverRows_->addWidget(row);
  }
  popoverRows_->addStretch(1);
  PaletteSelection reconciled = selection_;
  if (reconciled.id && std::find(ids.begin(), ids.end(), *reconciled.id) == ids.end()) reconciled.reconcile(ids);
  selection_ = reconciled;
}

// The members are cleared and the filter removed before hiding, so the hide event doesn't come
// back through eventFilter() and a nested call stops at the first line. Deletion is deferred
// because this can run inside a row's click or the popover's key handling, with that widget still
// in use.
void ThoughtNavigationControls::closePopover() {
  if (!popover_) return;
  QFrame* popover = popover_;
  popover_.clear();
  popoverRows_ = nullptr;
  keys_ = nullptr;
  popover->removeEventFilter(this);
  popover->hide();
  popover->deleteLater();
  // The keyboard goes back to the editor.
  store_.renewEditorFocusToken();
}

// Re-marks the existing rows instead of refilling, so none is destroyed while a key is handled.
// The stretch at the end has no widget, which the cast turns into null and skips.
void ThoughtNavigationControls::moveHighlight(int offset) {
  std::vector<QString> ids;
  for (const WritingReference& reference : currentReferences()) ids.push_back(reference.id);
  selection_.move(offset, ids);
  if (!popoverRows_) return;
  for (int i = 0; i < popoverRows_->count(); ++i)
    if (auto* row = dynamic_cast<ReferenceRow*>(popoverRows_->itemAt(i)->widget()))
      row->setSelected(selection_.id && row->objectName() == QStringLiteral("reference-") + *selection_.id);
}

// Looks the id up in the current references, so a highlight whose reference has gone opens
// nothing.
void ThoughtNavigationControls::chooseHighlighted() {
  if (!selection_.id) return;
  for (const WritingReference& reference : currentReferences())
    if (reference.id == *selection_.id) return openReference(reference);
}

// Takes a copy first, because the argument belongs to a row's connection or to the current list,
// and neither need last through the closing. With the popover already closed, a refresh set off by
// the opening has no rows to rebuild under the click.
void ThoughtNavigationControls::openReference(const WritingReference& reference) {
  // Closed before the place opens, so the editor that opens takes the keyboard.
  const WritingReference chosen = reference;
  presentation_->setPresented(false);
  if (openReference_) openReference_(chosen.id, chosen.source);
}

} // namespace velmora
