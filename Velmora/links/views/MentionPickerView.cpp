/*
 * Draws the mention picker's rows and lays out the surface around them. update() takes a selection
 * and a status text, keeps or rebuilds the row widgets, sets the chosen marks and the labels, and
 * ends in layOut(), which places everything by the row count and by whether the status line is
 * hidden. preferredHeight() works from the same two facts, so its 68 and 106 must stay equal to
 * those in layOut(). Clicks and pointer moves go out through callbacks, and the owner answers by
 * calling update() again.
 */
#include "Velmora/links/views/MentionPickerView.h"

#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/controls/look/WrappedLines.h"
#include "Velmora/pickers/views/PickerLabels.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace mention_view {

const QString kHeading = QStringLiteral("Thoughts & dates");
const QString kKeys = QStringLiteral("\u2191\u2193  Choose     \u21B5  Insert     esc  Dismiss");
const QString kDismissOnly = QStringLiteral("esc  Dismiss");

QFont sized(QFont font, int pixels, QFont::Weight weight) {
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

} // namespace mention_view

// The base is built before choice_, so the title and symbol are read from `choice` before it is
// moved from.
MentionPickerRow::MentionPickerRow(MentionChoice choice, QWidget* parent)
    : PickerRow(choice.title, choice.symbol, parent), choice_(std::move(choice)) {
  setAccessibleName(choice_.title);
  setAccessibleDescription(choice_.detail);
}

QFont MentionPickerRow::wrappedTitleFont() const {
  return mention_view::sized(font(), 13, QFont::Normal);
}

QStringList MentionPickerRow::titleLines() const {
  const bool detailed = !choice_.detail.isEmpty();
  const QFont font = detailed ? mention_view::sized(this->font(), 13, QFont::Medium) : wrappedTitleFont();
  // Without a detail, as many whole lines as the row gives the title.
  const int most = detailed ? 1 : std::max(1, static_cast<int>(kMostTitleHeight / QFontMetricsF(font).lineSpacing()));
  // 76 is the 44 before the title plus 32 after it, which keeps the text clear of the return mark
  // at width() - 26. A row 354 wide wraps at 278. titleArea() must use the same width.
  return wrappedLines(choice_.title, font, std::max(width() - 76, 1), most);
}

QRectF MentionPickerRow::titleArea() const {
  if (!choice_.detail.isEmpty()) return {44, 9, std::max(width() - 76.0, 0.0), 19};
  // Whole lines only, centred: a line the row cannot hold is never cut.
  const double line = QFontMetricsF(wrappedTitleFont()).lineSpacing();
  // Two lines of 16 take 32 of a row 54 high, so they start at 11.
  const double h = static_cast<double>(std::max<qsizetype>(titleLines().size(), 1)) * line;
  return {44, (height() - h) / 2, std::max(width() - 76.0, 1.0), h};
}

QRectF MentionPickerRow::detailArea() const {
  // The title above ends at 9 + 19 = 28; the detail runs from 29 to 45 and leaves 9 below it, as
  // much as there is above the title.
  return {44, 29, std::max(width() - 64.0, 0.0), 16};
}

void MentionPickerRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintBackground(painter);
  const PickerLook& ink = look();
  const double middle = height() / 2.0;
  const QColor symbolInk = isEnabled() ? ink.secondaryLabel() : ink.tertiaryLabel();
  paintSymbol(painter, choice_.symbol, QRectF(22 - 9, middle - 9, 18, 18), symbolInk);

  painter.setPen(isEnabled() ? ink.label() : ink.tertiaryLabel());
  const QRectF title = titleArea();
  if (!choice_.detail.isEmpty()) {
    // This must be the font titleLines() measured with, or the elided line may not fit its area.
    const QFont titleFont = mention_view::sized(font(), 13, QFont::Medium);
    painter.setFont(titleFont);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, titleLines().value(0));
    const QFont detailFont = mention_view::sized(font(), 11, QFont::Normal);
    const QRectF detail = detailArea();
    painter.setFont(detailFont);
    painter.setPen(ink.secondaryLabel());
    painter.drawText(detail, Qt::AlignLeft | Qt::AlignVCenter,
                     wrappedLines(choice_.detail, detailFont, static_cast<int>(detail.width()), 1).value(0));
  } else {
    const QFont titleFont = wrappedTitleFont();
    painter.setFont(titleFont);
    const double line = QFontMetricsF(titleFont).lineSpacing();
    const QStringList lines = titleLines();
    for (qsizetype i = 0; i < lines.size(); ++i)
      painter.drawText(QRectF(title.left(), title.top() + static_cast<double>(i) * line, title.width(), line),
                       Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
  }
  if (chosen()) {
    // The opacity holds for whatever is painted after it, so the faded mark comes last.
    painter.setOpacity(0.5);
    paintSymbol(painter, QStringLiteral("return"), QRectF(width() - 26, middle - 6, 12, 12), symbolInk);
  }
}

void MentionPickerRow::mouseMoveEvent(QMouseEvent* event) {
  PickerRow::mouseMoveEvent(event);
  // One report per visit: told_ holds back further moves until leaveEvent() clears it. While a
  // button is down Qt keeps sending moves to the pressed row even from outside it, and the rect()
  // test drops those.
  if (told_ || !rect().contains(event->position().toPoint())) return;
  told_ = true;
  if (pointed) pointed(choice_.id);
}

void MentionPickerRow::leaveEvent(QEvent* event) {
  PickerRow::leaveEvent(event);
  told_ = false;
}

MentionPickerView::MentionPickerView(QWidget* parent) : PickerSurface(parent) {
  setObjectName(QStringLiteral("mention-picker"));
  setAccessibleName(QStringLiteral("Mention a thought or date"));
  setFocusPolicy(Qt::NoFocus);
  list_ = new QWidget;
  list_->setObjectName(QStringLiteral("mention-list"));
  heading_ = pickerLabel(mention_view::kHeading, 11, QFont::DemiBold, this);
  scroll_ = pickerList(list_, this);
  status_ = pickerLabel(QString(), 11, QFont::Normal, this);
  status_->setWordWrap(true);
  status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  status_->hide();
  footer_ = pickerLabel(mention_view::kKeys, 10, QFont::Normal, this);
  empty_ = pickerLabel(MentionTexts::kNoMatches, 13, QFont::Normal, list_);
  // preferredHeight() reads status_, so this waits until the labels exist. With no rows and no
  // status it gives 54 + 68 = 122.
  resize(kWidth, preferredHeight());
  setLook(look());
}

void MentionPickerView::update(const MentionSelection& selection, const QString& status) {
  const auto differs = [&] {
    // Comparing sizes first keeps selection.rows[i] in range below. Rows are compared by position,
    // so the same rows in another order count as a change.
    if (selection.rows.size() != rows_.size()) return true;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const MentionChoice& shown = rows_[i]->choice();
      const MentionChoice& next = selection.rows[i];
      if (shown.id != next.id || shown.title != next.title || shown.detail != next.detail) return true;
    }
    return false;
  };
  if (differs()) {
    for (MentionPickerRow* row : rows_) {
      row->hide();
      // The update may come from a click on one of these rows, so the row has to outlive its own
      // handler; hide() takes it off the screen at once.
      row->deleteLater();
    }
    rows_.clear();
    for (const MentionChoice& choice : selection.rows) {
      auto* row = new MentionPickerRow(choice, list_);
      row->setLook(look());
      connect(row, &PickerRow::clicked, this, [this, row] {
        if (chooseRow) chooseRow(row->choice());
      });
      row->pointed = [this](const QString& id) {
        if (pointedAt) pointedAt(id);
      };
      // A child added to a parent that is already visible stays hidden until it is shown.
      row->show();
      rows_.push_back(row);
    }
  }
  for (MentionPickerRow* row : rows_) row->setChosen(selection.selectedID == row->choice().id);
  empty_->setVisible(rows_.empty());
  status_->setText(status);
  status_->setVisible(!status.isEmpty());
  footer_->setText(rows_.empty() ? mention_view::kDismissOnly : mention_view::kKeys);
  // The empty text follows the wording of the status: it must begin with "Searching", in this case
  // and language, for the searching text to appear.
  empty_->setText(status.startsWith(QStringLiteral("Searching")) ? MentionTexts::kSearchingWriting
                                                                 : MentionTexts::kNoMatches);
  setPickerInk(*heading_, look(), PickerInk::secondary);
  setPickerInk(*status_, look(), PickerInk::secondary);
  setPickerInk(*empty_, look(), PickerInk::secondary);
  setPickerInk(*footer_, look(), PickerInk::tertiary);
  // Comes last because the layout depends on the new rows and on the status line's visibility.
  layOut();
}

void MentionPickerView::revealChosen() {
  for (MentionPickerRow* row : rows_)
    if (row->chosen()) {
      scroll_->ensureWidgetVisible(row, 0, 0);
      return;
    }
}

int MentionPickerView::preferredHeight() const {
  const int shown = std::min<int>(std::max<int>(static_cast<int>(rows_.size()), 1), kMostRowsShown);
  // 68 is 34 above the list and 34 below it; a status line adds 38. Three rows without one ask for
  // 230, eight rows with one for 6 * 54 + 106 = 430. isHidden() is used because isVisible() is
  // also false while the picker itself is not shown.
  return shown * kRowHeight + (status_->isHidden() ? 68 : 106);
}

void MentionPickerView::resizeEvent(QResizeEvent* event) {
  PickerSurface::resizeEvent(event);
  layOut();
}

void MentionPickerView::layOut() {
  const int w = width();
  const int h = height();
  const bool withStatus = !status_->isHidden();
  heading_->setGeometry(18, 12, std::max(w - 36, 0), 16);
  scroll_->setGeometry(8, 34, std::max(w - 16, 0), std::max(h - (withStatus ? 106 : 68), kRowHeight));
  const int listWidth = scroll_->viewport()->width();
  const int count = static_cast<int>(rows_.size());
  // The scroll area scrolls by moving this widget, so its position is kept; setting it to 0 would
  // jump back to the top on each update.
  list_->setGeometry(list_->x(), list_->y(), listWidth, std::max(count, 1) * kRowHeight);
  for (int i = 0; i < count; ++i)
    rows_[static_cast<std::size_t>(i)]->setGeometry(0, i * kRowHeight, listWidth, kRowHeight);
  empty_->setGeometry(10, 16, std::max(listWidth - 20, 0), 20);
  status_->setGeometry(18, h - 62, std::max(w - 36, 0), 32);
  footer_->setGeometry(18, h - 24, std::max(w - 36, 0), 15);
}

} // namespace velmora
