/*
 * Arranges three given controls in one or two rows, by comparing the present width with what one
 * row needs. Both row layouts exist from construction on, and a switch empties them and hands the
 * same widgets out again. The constructor starts with one row, and each resize or outside call of
 * arrange() decides anew.
 */
#include "Velmora/activity/HistoryOverviewHeader.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr int kSpacing = 12;
constexpr int kLeastGap = 8;
constexpr int kNarrowestSearch = 180;
constexpr int kWidestSearch = 360;

// Deletes only the layout items; the widgets stay children of the header, ready to be added again.
void empty(QHBoxLayout* row) {
  while (QLayoutItem* item = row->takeAt(0)) delete item;
}

} // namespace

HistoryOverviewHeader::HistoryOverviewHeader(QWidget* search, QWidget* scope, QWidget* dateControls, QWidget* parent)
    : QWidget(parent), search_(search), scope_(scope), dateControls_(dateControls) {
  for (QWidget* control : {search_, scope_, dateControls_}) control->setParent(this);
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(24, 12, 24, 12);
  rows->setSpacing(kSpacing);
  top_ = new QHBoxLayout;
  top_->setSpacing(kSpacing);
  bottom_ = new QHBoxLayout;
  bottom_->setSpacing(kSpacing);
  rows->addLayout(top_);
  rows->addLayout(bottom_);
  place(false);
}

// With hints of 120 for the scope and 300 for the dates: 24 + 180 + 12 + 120 + 12 + 8 + 12 + 300 +
// 24 = 692.
int HistoryOverviewHeader::oneRowWidth() const {
  const QMargins margins = layout()->contentsMargins();
  return margins.left() + kNarrowestSearch + kSpacing + scope_->sizeHint().width() + kSpacing + kLeastGap + kSpacing +
         dateControls_->sizeHint().width() + margins.right();
}

void HistoryOverviewHeader::arrange() {
  const bool twoRows = width() < oneRowWidth();
  if (!placed_ || twoRows != twoRows_) place(twoRows);
}

void HistoryOverviewHeader::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

void HistoryOverviewHeader::place(bool twoRows) {
  twoRows_ = twoRows;
  placed_ = true;
  empty(top_);
  empty(bottom_);
  if (!twoRows) {
    search_->setMinimumWidth(kNarrowestSearch);
    search_->setMaximumWidth(kWidestSearch);
    top_->addWidget(search_, 1);
    top_->addWidget(scope_);
    top_->addSpacing(kLeastGap);
    top_->addStretch(1);
    top_->addWidget(dateControls_);
  } else {
    // Lifts the one-row limits, which would otherwise keep the field at 180 to 360.
    search_->setMinimumWidth(0);
    search_->setMaximumWidth(QWIDGETSIZE_MAX);
    top_->addWidget(search_, 1);
    top_->addWidget(scope_);
    bottom_->addWidget(dateControls_);
    bottom_->addStretch(1);
  }
  updateGeometry();
  Q_EMIT arranged();
}

} // namespace velmora
