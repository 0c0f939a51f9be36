#pragma once
// The program's self-drawn button, painted by surfaceLook(). Three shapes:
// - toolbarAction: a text button of page toolbars and action rows, 32 px
//   high (28 compact) with 11 px of text padding, or a square when icon-only;
//   a text button given a symbol shows it before the text, and one that
//   opens a menu a small chevron after it;
// - toolbarIcon: a 32 px square symbol button with a title (accessible name,
//   and the tool tip when there is no help), a selected and a busy state
//   (a spinner in place of the symbol; disabled meanwhile, same size);
// - quiet: a 32 px square secondary symbol button with a help text.

#include "Velmora/controls/look/ControlAccessibility.h"
#include "Velmora/controls/look/ControlSurface.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPointer>

#include <optional>

class QFontMetrics;
class QTimer;

namespace velmora {

class FocusCue;
class HoverFade;

// The label as a button beside a symbol or a chevron draws it in `width`
// pixels: whole when its advance fits (the width its size hint gave it),
// else ending in "…".
QString fittedLabel(const QFontMetrics& metrics, const QString& text, int width);

class ControlButton final : public QAbstractButton {
  Q_OBJECT
public:
  struct Style {
    ControlEmphasis emphasis = ControlEmphasis::quiet;
    bool iconOnly = false;
    bool compact = false;
    bool selected = false;
    bool destructive = false;
    bool secondaryLabel = false; // the quiet button's secondary symbol colour
    int cornerRadius = 10;
    int iconSize = 16;
    std::optional<QColor> tint;
    bool raisedSelection = false;
    int textPadding = 11;       // each side of a text label (and its leading symbol)
    int symbolGap = 5;          // between a leading symbol and the text
    bool menuChevron = false;   // a small downward chevron after the text: the button opens a menu
    bool tabularDigits = false; // a count: its digits of equal width, so it keeps its width as it changes
  };

  static ControlButton* toolbarAction(const QString& text, ControlEmphasis emphasis, bool compact,
                                      QWidget* parent = nullptr);
  static ControlButton* toolbarIcon(const QIcon& symbol, const QString& title, const std::optional<QString>& help,
                                    ControlEmphasis emphasis, QWidget* parent = nullptr);
  static ControlButton* quiet(const QIcon& symbol, const QString& help, QWidget* parent = nullptr);

  ControlButton(Style style, QWidget* parent = nullptr);

  const Style& style() const { return style_; }
  void setSelected(bool selected);
  void setTint(std::optional<QColor> tint);
  void setBusy(bool busy);
  bool busy() const { return busy_; }
  void setAppearance(Appearance appearance);
  void setIncreasedContrast(bool on);

  // The look as it would be painted now (part of the way into or out of
  // the hovered look while hover fades).
  SurfaceLook currentLook() const;
  // How far into the hovered look it is, 0 to 1.
  double hoverProgress() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  // Drawn again as live (enabled, its window active) or not.
  void followLiveness();

  Style style_;
  Appearance appearance_ = Appearance::light;
  bool increasedContrast_ = false;
  HoverFade* hoverFade_ = nullptr;
  // Whether the window shows the keyboard focus (after Tab, until a click).
  QPointer<FocusCue> focusCue_;
  bool busy_ = false;
  int spin_ = 0;
  QTimer* spinner_ = nullptr;
};

} // namespace velmora
