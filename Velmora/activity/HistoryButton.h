#pragma once
// The history screen's buttons: a quiet rounded fill under the pointer, a
// lasting fill while selected, a focus ring while it has the keyboard, and
// Return or Enter pressing it (a focused button takes Return before the
// rail or day list does). Its content is either a title or the widgets an
// owner lays into it (an entry row's lines), which never take the pointer.
// A symbol of the symbol catalogue may stand before the title, or alone on
// a button without one (the day arrows); another may close the row at its
// trailing edge, after a flexible space (the return key of the date
// picker's go-to button, 11 points in the secondary colour; the arrow of a
// day's footer, 12 points in the title's). Its objectName is its focus id.

#include "Velmora/controls/look/ControlPalette.h"

#include <QAbstractButton>
#include <QFont>

class QLabel;

namespace velmora {

class HistoryButton : public QAbstractButton {
  Q_OBJECT
public:
  HistoryButton(const QString& title, const QString& focusID, Appearance appearance, QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool selected() const { return selected_; }
  void setRadius(double radius) { radius_ = radius; }
  void setEmphasis(ControlEmphasis emphasis) { emphasis_ = emphasis; }
  const QString& symbol() const { return symbol_; }
  void setSymbol(const QString& symbol);
  const QString& trailingSymbol() const { return trailingSymbol_; }
  void setTrailingSymbol(const QString& symbol, double points = 11, bool secondary = true);
  // Makes a child widget part of the label: the pointer goes through it.
  void adoptContent(QWidget* content);

  QSize sizeHint() const override;
  // A titled button is never squeezed below its title.
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  Appearance appearance_;
  bool selected_ = false;
  bool hovered_ = false;
  double radius_ = 10;
  ControlEmphasis emphasis_ = ControlEmphasis::quiet;
  QString symbol_;
  QString trailingSymbol_;
  int trailingSide_ = 0;
  bool trailingSecondary_ = true;
};

// Secondary text colour of the screen.
QColor historySecondaryText(Appearance appearance);
QColor historyPrimaryText(Appearance appearance);

// A plain-text label of the history screen: its pixel size, weight and
// colour, wrapping when asked. Entry titles are user text, so never rich.
QLabel* historyLabel(const QString& text, int pixels, QFont::Weight weight, const QColor& colour, QWidget* parent,
                     bool wraps = false);

} // namespace velmora
