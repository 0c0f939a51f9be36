#pragma once
// What the "@" picker shows: the heading "Thoughts & dates", a scrolling
// list of two-line rows 54 high (a symbol, the title, and the detail below
// it when there is one; the return mark on the chosen row), the status
// line, and the key hint. With no rows the list keeps one row's height and
// says "No matching thoughts" ("Searching your writing…" while a search
// runs), and the hint reads "esc  Dismiss".
//
// update() shows the controller's selection: row views are made again only
// when the rows' ids, titles or details change; otherwise only the chosen
// marks move. A row reports a click (chooseRow) and the pointer entering
// it (pointedAt) to its owner; the view changes nothing by itself.

#ifndef Q_MOC_RUN
#include "Velmora/links/views/MentionChoice.h"
#endif
#include "Velmora/pickers/views/PickerRow.h"
#include "Velmora/pickers/views/PickerSurface.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;

namespace velmora {

// One row: the choice it shows, drawn on two lines when it has a detail.
class MentionPickerRow final : public PickerRow {
  Q_OBJECT
public:
  explicit MentionPickerRow(MentionChoice choice, QWidget* parent = nullptr);

  const MentionChoice& choice() const { return choice_; }
  // Told when the pointer moves onto the row (a row that appears under a
  // resting pointer is not pointed at until the pointer moves).
  std::function<void(const QString& id)> pointed;

  // The title's wrapped lines may take this much of the row's height.
  static constexpr double kMostTitleHeight = 36;

  // Where the title and the detail are drawn.
  QRectF titleArea() const;
  QRectF detailArea() const;
  // The title as drawn: one line above a detail; without one, wrapped into
  // as many whole lines as fit, the last elided when the title goes on.
  QStringList titleLines() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  QFont wrappedTitleFont() const;

  MentionChoice choice_;
  bool told_ = false;
};

class MentionPickerView final : public PickerSurface {
  Q_OBJECT
public:
  static constexpr int kRowHeight = 54;
  static constexpr int kWidth = 370;
  static constexpr int kMostRowsShown = 6;

  explicit MentionPickerView(QWidget* parent = nullptr);

  std::function<void(const MentionChoice&)> chooseRow;
  std::function<void(const QString& id)> pointedAt;

  void update(const MentionSelection& selection, const QString& status);
  // Scrolls the first chosen row into view.
  void revealChosen();
  // The height it asks for: up to six rows, plus its chrome.
  int preferredHeight() const;

  const std::vector<MentionPickerRow*>& rows() const { return rows_; }
  QLabel* heading() const { return heading_; }
  QLabel* status() const { return status_; }
  QLabel* empty() const { return empty_; }
  QLabel* footer() const { return footer_; }
  QScrollArea* scroll() const { return scroll_; }
  QWidget* list() const { return list_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void layOut();

  QScrollArea* scroll_ = nullptr;
  QWidget* list_ = nullptr;
  QLabel* heading_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* empty_ = nullptr;
  QLabel* footer_ = nullptr;
  std::vector<MentionPickerRow*> rows_;
};

} // namespace velmora
