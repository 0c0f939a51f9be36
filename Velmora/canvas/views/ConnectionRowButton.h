#pragma once
// The open button of a connections row, drawn in the popovers' quiet action
// style (radius 10, filled while highlighted or under the pointer): the
// connected writing's title in 12-point type on up to two lines, then "In "
// and its source and, for a connection only written references make,
// "Linked in writing", each on one line in 11-point secondary type; all
// from the leading edge, 4 points inside its top and bottom and 6 inside
// its sides. It takes the width its row leaves it and is as high as what it
// shows; its whole rectangle takes clicks.

#include "Velmora/controls/look/ControlPalette.h"

#include <QAbstractButton>
#include <QFont>
#include <QStringList>

#include <optional>

namespace velmora {

class ConnectionRowButton final : public QAbstractButton {
  Q_OBJECT
public:
  static constexpr int kVerticalPadding = 4;
  static constexpr int kHorizontalPadding = 6;
  static constexpr int kLineSpacing = 3;

  ConnectionRowButton(QString title, std::optional<QString> source, bool writtenReference, Appearance appearance,
                      QWidget* parent = nullptr);

  bool selected() const { return selected_; }
  void setSelected(bool selected);

  // What it shows at its width: the title's lines (one or two), then the
  // secondary lines ("In …" elided, "Linked in writing").
  QStringList titleLines() const;
  QStringList detailLines() const;
  const QFont& titleFont() const { return titleFont_; }
  const QFont& detailFont() const { return detailFont_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  // Drawn again as live (enabled, its window active) or not; hover ends
  // when not.
  void followLiveness();
  QStringList titleLinesAt(int width) const;
  QStringList detailLinesAt(int width) const;

  QString title_;
  std::optional<QString> source_;
  bool writtenReference_;
  Appearance appearance_;
  QFont titleFont_;
  QFont detailFont_;
  bool selected_ = false;
  bool hovered_ = false;
};

} // namespace velmora
