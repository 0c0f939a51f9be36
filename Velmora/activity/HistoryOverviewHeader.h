#pragma once
// The overview's controls in the first of two arrangements that fits the
// width it is given:
// - one row: the search field (180 to 360 wide), the scope menu, at least 8
//   of space, then the date controls at their own width;
// - two rows: the search field (as wide as there is room) beside the scope
//   menu, the date controls under them on the leading side.
// Items are 12 apart either way. The date controls' width changes when one
// of them shows or hides; arrange() then decides again.

#include <QWidget>

class QHBoxLayout;

namespace velmora {

class HistoryOverviewHeader final : public QWidget {
  Q_OBJECT
public:
  // The three become children of the header.
  HistoryOverviewHeader(QWidget* search, QWidget* scope, QWidget* dateControls, QWidget* parent = nullptr);

  bool twoRows() const { return twoRows_; }
  // The width the one-row arrangement needs.
  int oneRowWidth() const;
  // Chooses the arrangement for the present width.
  void arrange();

Q_SIGNALS:
  // The arrangement changed, and with it the height the header needs.
  void arranged();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void place(bool twoRows);

  QWidget* search_;
  QWidget* scope_;
  QWidget* dateControls_;
  QHBoxLayout* top_ = nullptr;
  QHBoxLayout* bottom_ = nullptr;
  bool twoRows_ = false;
  bool placed_ = false;
};

} // namespace velmora
