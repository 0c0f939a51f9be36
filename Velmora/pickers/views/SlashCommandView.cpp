/*
 * Draws the slash picker's list from a selection handed to update() and reports a clicked row
 * through chooseRow. It holds no choice of its own: the highlight is copied from the selection
 * each time. rows_ and kinds_ run in parallel, so one index names both a row and its kind. Both
 * update() and a resize end in layOut(), which places the children by hand.
 */
#include "Velmora/pickers/views/SlashCommandView.h"

#include "Velmora/pickers/SlashCommandSelection.h"
#include "Velmora/pickers/views/PickerLabels.h"
#include "Velmora/pickers/views/PickerRow.h"

#include <QScrollArea>
#include <QScrollBar>

namespace velmora {

namespace {

constexpr int kSlashRowHeight = 38;

} // namespace

SlashCommandView::SlashCommandView(QWidget* parent) : PickerSurface(parent) {
  setObjectName(QStringLiteral("slash-commands"));
  setAccessibleName(QStringLiteral("Block types"));
  setFocusPolicy(Qt::NoFocus);
  // One row's height plus the 68 around the list, the size the controller wants for an empty
  // result.
  resize(296, 106);
  heading_ = pickerLabel(QStringLiteral("Blocks"), 11, QFont::DemiBold, this);
  hint_ = pickerLabel(QString(), 11, QFont::Normal, this);
  hint_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  list_ = new QWidget;
  scroll_ = pickerList(list_, this);
  empty_ = pickerLabel(QStringLiteral("No matching blocks"), 13, QFont::Normal, list_);
  empty_->hide();
  footer_ = pickerLabel(QString(), 10, QFont::Normal, this);
  setLook(look());
}

void SlashCommandView::update(const SlashCommandSelection& selection) {
  if (selection.results != kinds_) {
    // Deleted later, not at once: a click on a row can lead through chooseRow and the controller
    // back into this method while that row is still handling it.
    for (PickerRow* row : rows_) row->deleteLater();
    rows_.clear();
    kinds_ = selection.results;
    for (const BlockKind kind : kinds_) {
      auto* row = new PickerRow(label(kind), symbol(kind), list_);
      row->setAccessibleDescription(QStringLiteral("Insert ") + label(kind).toLower());
      row->setLook(look());
      connect(row, &PickerRow::clicked, this, [this, kind] {
        if (chooseRow) chooseRow(kind);
      });
      // A child added to a parent that is already visible stays hidden until it is shown.
      row->show();
      rows_.push_back(row);
    }
    scroll_->verticalScrollBar()->setValue(0);
  }
  // Without a selection the comparison is false for every kind, so no row is marked.
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->setChosen(selection.selected == kinds_[i]);
  empty_->setVisible(rows_.empty());
  const qsizetype count = static_cast<qsizetype>(rows_.size());
  hint_->setText(selection.query.isEmpty()
                     ? QStringLiteral("Type to filter")
                     : QString::number(count) + (count == 1 ? QStringLiteral(" result") : QStringLiteral(" results")));
  footer_->setText(rows_.empty() ? QStringLiteral("Keep typing to filter \u00B7 esc to dismiss")
                                 : QStringLiteral("\u2191\u2193  Navigate     \u21B5  Insert     esc  Dismiss"));
  for (QLabel* label : {heading_, hint_, footer_, empty_})
    setPickerInk(*label, look(), label == hint_ ? PickerInk::tertiary : PickerInk::secondary);
  // Needed even when the panel's size stays the same, because the list's height follows the number
  // of rows.
  layOut();
}

void SlashCommandView::revealChosen() {
  for (PickerRow* row : rows_)
    if (row->chosen()) scroll_->ensureWidgetVisible(row, 0, 0);
}

void SlashCommandView::resizeEvent(QResizeEvent* event) {
  PickerSurface::resizeEvent(event);
  layOut();
}

void SlashCommandView::layOut() {
  const int w = width();
  const int h = height();
  heading_->setGeometry(18, 12, 80, 16);
  hint_->setGeometry(100, 12, std::max(w - 118, 0), 16);
  // Leaves 34 above for the heading and 34 below for the footer. A panel 182 high gives the list
  // 114, exactly three rows.
  scroll_->setGeometry(8, 34, std::max(w - 16, 0), std::max(h - 68, 0));
  const int listWidth = scroll_->viewport()->width();
  const int count = static_cast<int>(rows_.size());
  // Keeps the list's own position, which is how the scroll area scrolls it; putting it at 0 would
  // jump back to the top. At least one row's height is kept so that the empty text has room.
  list_->setGeometry(list_->x(), list_->y(), listWidth, std::max(count * kSlashRowHeight, kSlashRowHeight));
  for (int i = 0; i < count; ++i)
    rows_[static_cast<std::size_t>(i)]->setGeometry(0, i * kSlashRowHeight, listWidth, kSlashRowHeight);
  empty_->setGeometry(10, 10, std::max(listWidth - 20, 0), 20);
  footer_->setGeometry(18, h - 24, std::max(w - 36, 0), 16);
}

} // namespace velmora
