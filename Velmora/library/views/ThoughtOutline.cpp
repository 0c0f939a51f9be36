/*
 * Shows the headings of one piece of writing as a scrolling list of clickable rows and jumps to a
 * heading picked by mouse or keyboard. Headings come from a cache over the store's collection.
 * Rows are rebuilt only when that cache's revision moves and the headings really differ, and a
 * separate pass then puts the current-section and keyboard marks on them. Whether the panel is
 * open is a flag in the store, so closing means toggling that flag, often through a queued call
 * that checks it again. In the transient form the panel stays open only for keyboard use and
 * closes on a jump, on other writing, when search opens or when it is hidden.
 */
#include "Velmora/library/views/ThoughtOutline.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/Popover.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/PlainLabel.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/EditorOutline.h"
#include "Velmora/store/StoreNeighbours.h"

#include "core/model/Availability.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Warnings and above are logged by default, so the info line in showEvent appears only when
// logging rules enable this category.
Q_LOGGING_CATEGORY(outlineLog, "velmora.library", QtWarningMsg)

constexpr int kPanelWidth = 240;
constexpr int kRowsInset = 8;
// 240 - 2 * 8 = 224. Rows measure and wrap their text against this constant, not their live width,
// so the layout's side margins must stay kRowsInset.
constexpr int kRowWidth = kPanelWidth - 2 * kRowsInset;

QColor outlineInk(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}
QColor outlineSecondaryInk(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

QFont outlineFont(int pixels, QFont::Weight weight) {
  QFont font;
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

// One heading: its title inset by depth, the current section's capsule and
// the keyboard highlight.
class OutlineHeadingRow final : public QAbstractButton {
public:
  OutlineHeadingRow(const OutlineHeading& heading, Appearance appearance, QWidget* parent)
      : QAbstractButton(parent), heading_(heading), appearance_(appearance) {
    setObjectName(QStringLiteral("outline-") + heading.id);
    setText(heading.title);
    // Clicking a row must not take the keyboard from whichever widget has it; arrow keys reach the
    // list through keys_, not through the rows.
    setFocusPolicy(Qt::NoFocus);
    // The title is the user's text: escaped inside markup of our own.
    setToolTip(QStringLiteral("<span>%1</span>").arg((QStringLiteral("Jump to ") + heading.title).toHtmlEscaped()));
    setAccessibleName(QStringLiteral("Heading %1: %2").arg(heading.level).arg(heading.title));
    setAttribute(Qt::WA_Hover);
    setFixedWidth(kRowWidth);
    setFixedHeight(measuredHeight());
  }
  const OutlineHeading& heading() const { return heading_; }
  // Returns early when nothing moved, so markRows can call this on every row without causing
  // needless layout or repaints.
  void setMarks(bool current, bool keyboardSelected) {
    if (current == current_ && keyboardSelected == keyboardSelected_) return;
    current_ = current;
    keyboardSelected_ = keyboardSelected;
    setAccessibleDescription(current ? QStringLiteral("Current section") : QString());
    // Weight follows the current mark; the height may change with it.
    setFixedHeight(measuredHeight());
    // The fill and capsule can change while the height stays the same, and then the resize alone
    // would not repaint.
    update();
  }
  bool current() const { return current_; }
  bool keyboardSelected() const { return keyboardSelected_; }
  // Depth 0 starts at 12 and depth 2 at 12 + 14 * 2 = 40, which leaves 224 - 40 - 12 = 172 pixels
  // for the title.
  int leadingInset() const { return 12 + 14 * heading_.depth; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool hovered = underMouse();
    if (keyboardSelected_ || hovered) {
      QColor fill = appearance_ == Appearance::dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
      // The keyboard highlight wins over hover when a row has both.
      fill.setAlphaF(keyboardSelected_ ? 0.08 : 0.04);
      QPainterPath path;
      path.addRoundedRect(QRectF(rect()), 8, 8);
      painter.fillPath(path, fill);
    }
    if (current_) {
      QColor capsule = outlineInk(appearance_);
      capsule.setAlphaF(0.6);
      QPainterPath path;
      path.addRoundedRect(QRectF(3, height() / 2.0 - 7, 2, 14), 1, 1);
      painter.fillPath(path, capsule);
    }
    painter.setPen(outlineInk(appearance_));
    painter.setFont(headingFont());
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, shownText());
  }

private:
  // A nested heading turns medium while it is current, so its title may wrap onto one more line.
  // Measuring and painting both use this font and must keep doing so, or the text would not fit
  // its row.
  QFont headingFont() const { return outlineFont(13, heading_.depth == 0 || current_ ? QFont::Medium : QFont::Normal); }
  // The 12 taken from the height is the padding measuredHeight adds, 6 above and 6 below.
  QRect textRect() const { return QRect(leadingInset(), 6, kRowWidth - leadingInset() - 12, height() - 12); }
  // At most three lines, the last one elided.
  QString shownText() const {
    const QFontMetrics metrics(headingFont());
    const int width = kRowWidth - leadingInset() - 12;
    const QRect all = metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, heading_.title);
    if (all.height() <= 3 * metrics.lineSpacing()) return heading_.title;
    // Elides as if the three lines were one long run, less about two characters as slack for the
    // space that word wrap leaves at line ends.
    return metrics.elidedText(heading_.title, Qt::ElideRight, width * 3 - metrics.averageCharWidth() * 2);
  }
  // Wraps the title in a very tall box to find its natural height, then caps it at three lines.
  // With a line spacing of 16, one line gives max(20, 16) + 12 = 32, and three or more lines give
  // 48 + 12 = 60.
  int measuredHeight() const {
    const QFontMetrics metrics(headingFont());
    const int width = kRowWidth - leadingInset() - 12;
    const QRect all = metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, heading_.title);
    const int text = std::min(all.height(), 3 * metrics.lineSpacing());
    return std::max(20, text) + 12;
  }

  OutlineHeading heading_;
  Appearance appearance_;
  bool current_ = false;
  bool keyboardSelected_ = false;
};

} // namespace

ThoughtOutline::ThoughtOutline(AppStore& store, ContentRef ref, Appearance appearance, QWidget* parent)
    : QWidget(parent), store_(store), ref_(std::move(ref)), appearance_(appearance) {
  setObjectName(QStringLiteral("thought-outline"));
  setAccessibleName(QStringLiteral("Outline"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedWidth(kPanelWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(20, 12, 8, 0);
  header->setFixedHeight(32 + 12);
  headerRow->addWidget(
      plainTextLabel(QStringLiteral("Outline"), 12, QFont::DemiBold, outlineSecondaryInk(appearance_), header));
  headerRow->addStretch(1);
  close_ = ControlButton::quiet(symbolIcon(QStringLiteral("xmark"), outlineSecondaryInk(appearance_)),
                                QStringLiteral("Close outline · Ctrl+Shift+O"), header);
  close_->setObjectName(QStringLiteral("outline-close"));
  // The button only flips the store's flag; the panel does not hide itself here.
  connect(close_, &ControlButton::clicked, this,
          [this] { store_.neighbours().browsing().toggleEditorOutline(store_); });
  headerRow->addWidget(close_);
  column->addWidget(header);

  empty_ = plainTextLabel(QStringLiteral("Add headings to navigate your writing."), 13, QFont::Normal,
                          outlineSecondaryInk(appearance_), this);
  empty_->setWordWrap(true);
  empty_->setContentsMargins(20, 8, 20, 0);
  column->addWidget(empty_);

  list_ = new QScrollArea(this);
  list_->setObjectName(QStringLiteral("outline-list"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area leaves the size of rows_ alone, because the layout's SetFixedSize below keeps
  // it at the size its rows need.
  list_->setWidgetResizable(false);
  list_->viewport()->setAutoFillBackground(false);
  list_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  rows_ = new QWidget(list_);
  rows_->setAutoFillBackground(false);
  rowLayout_ = new QVBoxLayout(rows_);
  rowLayout_->setContentsMargins(kRowsInset, 4, kRowsInset, 4);
  rowLayout_->setSpacing(2);
  rowLayout_->setSizeConstraint(QLayout::SetFixedSize);
  list_->setWidget(rows_);
  list_->setFixedHeight(static_cast<int>(std::lround(listHeight(maximumHeight_, contentHeight_))));
  column->addWidget(list_);

  footer_ = plainTextLabel(QString(), 10, QFont::Normal, outlineSecondaryInk(appearance_), this);
  footer_->setObjectName(QStringLiteral("outline-footer"));
  footer_->setFixedHeight(12 + 16);
  footer_->setContentsMargins(20, 0, 20, 16);
  column->addWidget(footer_);
  column->addStretch(1);

  keys_ = new NavigationPopoverKeys(this);
  keys_->move = [this](int offset) { move(offset); };
  // Return does nothing while no row is selected.
  keys_->choose = [this] {
    if (selection_.id) jump(*selection_.id);
  };
  keys_->cancel = [this] { store_.neighbours().browsing().toggleEditorOutline(store_); };
  // Looks the title up at the time of the call, so a renamed heading is announced by its present
  // name; gives nothing when the selected id is no longer among the headings.
  keys_->selectedLabel = [this]() -> std::optional<QString> {
    for (const OutlineHeading& heading : headings())
      if (selection_.id && heading.id == *selection_.id)
        return QStringLiteral("Heading %1: %2").arg(heading.level).arg(heading.title);
    return std::nullopt;
  };
  keys_->focusChanged = [this](bool focused) { focusChanged(focused); };

  // Connected only after keys_ and the widgets exist, since storeChanged uses them.
  for (auto signal : {&AppStore::outlineChanged, &AppStore::pagesChanged})
    connect(&store_, signal, this, &ThoughtOutline::storeChanged);
  connect(&store_, &AppStore::libraryChanged, this, &ThoughtOutline::refresh);
  // Starts from the present state, so a search that is already open does not count as just opened
  // in storeChanged.
  searchShown_ = store_.interface().showSearch;
  rebuildRows();
}

ThoughtOutline::~ThoughtOutline() = default;

// The list is as tall as its rows until the room left after kChrome runs out, and then it scrolls.
// With 300 left and kMinimumList below that, rows of 90 give 90 and rows of 500 give 300. The
// minimum limits the room, not the rows, so a short list may be lower than it.
double ThoughtOutline::listHeight(double maximumHeight, double contentHeight) {
  return std::min(std::max(maximumHeight - kChrome, kMinimumList), contentHeight);
}

int ThoughtOutline::preferredHeight() const {
  const int body = shownIDs_.empty() ? empty_->sizeHint().height()
                                     : static_cast<int>(std::lround(listHeight(maximumHeight_, contentHeight_)));
  // 44 is the header and 28 the footer, as fixed in the constructor, with the column's spacing of
  // 8 on both sides of the body: a body of 100 gives 188. Change these together with the
  // constructor.
  return 44 + 8 + body + 8 + 28;
}

void ThoughtOutline::reportContentHeight(double height) {
  // Differences of up to half a pixel are ignored, so 120 to 120.4 emits nothing while 120 to 121
  // resizes the list and signals.
  if (height <= 0 || std::abs(height - contentHeight_) <= 0.5) return;
  contentHeight_ = height;
  list_->setFixedHeight(static_cast<int>(std::lround(listHeight(maximumHeight_, contentHeight_))));
  Q_EMIT heightChanged();
}

// Asking for the outline is also what brings the cache up to date, so outlineRevision() must be
// read after this call, as rebuildRows does.
const std::vector<OutlineHeading>& ThoughtOutline::headings() {
  return structure_.outline(store_.archive().collection, ref_);
}

std::vector<QString> ThoughtOutline::headingIDs() {
  std::vector<QString> ids;
  for (const OutlineHeading& heading : headings()) ids.push_back(heading.id);
  return ids;
}

std::optional<QString> ThoughtOutline::currentHeading() const {
  // The qualifier is needed: inside the class the plain name finds this member, which takes no
  // arguments.
  return velmora::currentHeading(store_, ref_);
}

QWidget* ThoughtOutline::row(const QString& headingID) const {
  // Null when no row has this id; callers check for it.
  return rowsByID_.value(headingID);
}

void ThoughtOutline::setContent(const ContentRef& ref) {
  if (ref == ref_) return;
  // Must come first, because currentHeading() and headings() below both read ref_. The selection
  // is then reconciled against the new rows, not those of the previous writing.
  ref_ = ref;
  keyboardActive_ = false;
  selection_.id = currentHeading();
  rebuildRows();
  selection_.reconcile(shownIDs_);
  markRows();
  if (transient_ && store_.interface().showEditorOutline) closeLater();
}

void ThoughtOutline::setForm(bool transient, double maximumHeight) {
  const bool becameTransient = transient && !transient_;
  transient_ = transient;
  if (maximumHeight != maximumHeight_) {
    maximumHeight_ = maximumHeight;
    list_->setFixedHeight(static_cast<int>(std::lround(listHeight(maximumHeight_, contentHeight_))));
  }
  // Turning transient while visible keeps the panel only if the keyboard is in it, and then asks
  // for focus again; otherwise it closes.
  if (becameTransient && isVisible()) {
    if (keyboardActive_) {
      compactFocusRequested_ = true;
      keys_->requestFocus();
    } else if (store_.interface().showEditorOutline) {
      closeLater();
    }
  }
}

void ThoughtOutline::refresh() {
  // Selection needs reconciling only when rows were replaced, but marks are checked regardless,
  // since the current section can change without any heading changing.
  if (rebuildRows()) selection_.reconcile(shownIDs_);
  markRows();
}

void ThoughtOutline::storeChanged() {
  const InterfaceState& ui = store_.interface();
  // Closes only at the moment search opens, not on each store change while it stays open;
  // searchShown_ holds the previous state for this.
  if (ui.showSearch && !searchShown_ && transient_ && ui.showEditorOutline) closeLater();
  searchShown_ = ui.showSearch;
  keys_->focusOnAppear = ui.outlineFocusRequested || compactFocusRequested_;
  if (ui.outlineFocusRequested && isVisible()) keys_->requestFocus();
  const std::optional<QString> current = currentHeading();
  // Scrolling only when the current section changes leaves the user's own scroll position alone on
  // other store changes. During keyboard use the selection also stays where the arrows put it.
  if (current != shownCurrent_) {
    shownCurrent_ = current;
    if (!keyboardActive_) {
      selection_.id = current;
      selection_.reconcile(shownIDs_);
    }
    if (current) scrollToRow(*current);
  }
  markRows();
}

bool ThoughtOutline::rebuildRows() {
  const std::vector<OutlineHeading>& list = headings();
  // The rows are compared only when the outline was worked out again (a
  // keystroke in a paragraph leaves it as it was).
  const bool moved = rowsRevision_ != structure_.outlineRevision();
  rowsRevision_ = structure_.outlineRevision();
  std::vector<QString> ids;
  if (moved)
    for (const OutlineHeading& heading : list) ids.push_back(heading.id);
  // An unmoved revision counts as the same without comparing. That also matters below: ids is
  // filled only when the revision moved, so an empty list never replaces shownIDs_ by mistake.
  bool same = !moved || ids == shownIDs_;
  if (same && moved) {
    // Same ids: titles or depths may still differ.
    for (const OutlineHeading& heading : list) {
      auto* shown = static_cast<OutlineHeadingRow*>(row(heading.id));
      if (!shown || !(shown->heading() == heading)) {
        same = false;
        break;
      }
    }
  }
  if (!same) {
    while (QLayoutItem* item = rowLayout_->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    rowsByID_.clear();
    for (const OutlineHeading& heading : list) {
      auto* shown = new OutlineHeadingRow(heading, appearance_, rows_);
      // The handler keeps its own copy of the id, as the loop's heading belongs to a list that a
      // later rebuild may replace.
      const QString id = heading.id;
      connect(shown, &QAbstractButton::clicked, this, [this, id] { jump(id); });
      rowLayout_->addWidget(shown);
      rowsByID_.insert(id, shown);
    }
    shownIDs_ = std::move(ids);
    rows_->adjustSize();
    // New rows carry no marks, so the remembered ones are dropped; otherwise markRows could find
    // them equal and leave the new rows unmarked.
    marked_.reset();
  }
  const bool none = shownIDs_.empty();
  empty_->setVisible(none);
  list_->setVisible(!none);
  if (!none) reportContentHeight(rowLayout_->sizeHint().height());
  // Needed even when the row height is unchanged or not reported, for example when the last
  // heading goes and the hint takes the list's place.
  if (moved) Q_EMIT heightChanged();
  return !same;
}

void ThoughtOutline::markRows() {
  const std::optional<QString> current = currentHeading();
  // A keystroke mostly leaves the marks as they were: the rows are visited
  // only when one of them moves.
  const Marks marks{current, selection_.id, keyboardActive_};
  if (marked_ == marks) return;
  marked_ = marks;
  for (const QString& id : shownIDs_) {
    auto* shown = static_cast<OutlineHeadingRow*>(row(id));
    if (!shown) continue;
    const bool isCurrent = current == id;
    const bool selected = keyboardActive_ ? selection_.id == id : isCurrent;
    // Under mouse use no row gets the keyboard highlight; the current section shows only its
    // capsule and weight.
    shown->setMarks(isCurrent, selected && keyboardActive_);
  }
  footer_->setText(keyboardActive_ && !shownIDs_.empty() ? QStringLiteral("↑↓ choose · Return jump · Esc close")
                                                         : QStringLiteral("Ctrl+Shift+O close"));
}

void ThoughtOutline::scrollToRow(const QString& id) {
  // Margins of 0 scroll just far enough to show the row, and not at all if it is already in view.
  if (QWidget* shown = row(id)) list_->ensureWidgetVisible(shown, 0, 0);
}

void ThoughtOutline::move(int offset) {
  keyboardActive_ = true;
  // Brings the rows up to date before stepping, so the offset counts through the headings as they
  // are now.
  refresh();
  selection_.move(offset, shownIDs_);
  if (selection_.id) scrollToRow(*selection_.id);
  markRows();
}

void ThoughtOutline::jump(const QString& id) {
  keyboardActive_ = false;
  markRows();
  // A transient panel closes before the jump; a lasting one stays open beside the writing.
  if (transient_ && store_.interface().showEditorOutline) store_.neighbours().browsing().toggleEditorOutline(store_);
  if (jump_) jump_(id, ref_);
}

void ThoughtOutline::focusChanged(bool focused) {
  keyboardActive_ = focused;
  if (focused) {
    compactFocusRequested_ = false;
    // The focus request has been met, so it is cleared in the store, but from the event loop, once
    // the present focus change is over. The guarded pointer covers a store destroyed in between.
    if (store_.interface().outlineFocusRequested)
      QMetaObject::invokeMethod(
          this,
          [store = QPointer<AppStore>(&store_)] {
            if (store) store->updateInterface([](InterfaceState& ui) { ui.outlineFocusRequested = false; });
          },
          Qt::QueuedConnection);
  }
  markRows();
}

void ThoughtOutline::closeLater() {
  QMetaObject::invokeMethod(
      this,
      [store = QPointer<AppStore>(&store_)] {
        // The flag is tested again when the call runs, because toggling an outline that has closed
        // meanwhile would open it. If two calls are queued, the first closes it and the second
        // does nothing.
        if (store && store->interface().showEditorOutline) store->neighbours().browsing().toggleEditorOutline(*store);
      },
      Qt::QueuedConnection);
}

void ThoughtOutline::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  const InterfaceState& ui = store_.interface();
  // A transient panel that appears without a keyboard request, for instance when its parent is
  // shown again, closes instead of staying.
  if (transient_ && !ui.outlineFocusRequested) {
    if (ui.showEditorOutline) closeLater();
    return;
  }
  compactFocusRequested_ = transient_;
  keyboardActive_ = transient_ || ui.outlineFocusRequested;
  shownCurrent_ = currentHeading();
  selection_.id = shownCurrent_;
  refresh();
  // refresh() reconciles only after a rebuild, while the selection was set anew above, so it is
  // checked against the rows here in either case.
  selection_.reconcile(shownIDs_);
  markRows();
  keys_->focusOnAppear = ui.outlineFocusRequested || compactFocusRequested_;
  keys_->requestFocus();
  qCInfo(outlineLog, "outline shows %d headings", static_cast<int>(shownIDs_.size()));
}

void ThoughtOutline::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Hiding by other means must also clear the store's flag. When the flag is already off, the hide
  // came from closing and nothing is queued.
  if (transient_ && store_.interface().showEditorOutline) closeLater();
}

void ThoughtOutline::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  shape.addRoundedRect(area, 16, 16);
  // A soft shadow under the panel, then its surface.
  for (int i = 1; i <= 4; ++i) {
    QPainterPath shadow;
    shadow.addRoundedRect(area.translated(0, i), 16, 16);
    painter.fillPath(shadow, QColor(0, 0, 0, 6));
  }
  painter.fillPath(shape, paletteColor(PaletteColor::sidebar, appearance_));
  if (increasedContrast_) {
    QColor edge = primaryLabelColor(appearance_);
    edge.setAlphaF(0.35F);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by 1, the one-pixel pen covers 0.5 to 1.5 from the edge, so the stroke is not cut off
    // by the widget's bounds.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 15.5, 15.5);
  }
}

void ThoughtOutline::setIncreasedContrast(bool on) {
  if (increasedContrast_ == on) return;
  increasedContrast_ = on;
  update();
}

} // namespace velmora
