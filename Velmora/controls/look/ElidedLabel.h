#pragma once
// A one-line label for the user's titles that ends in "…" when its space is
// narrower than the text, as a row's title must, instead of cutting a letter
// in half. It keeps the whole text and asks its layout for the room the
// whole text needs, so eliding never feeds back into the layout. An address
// may be cut in the middle instead, keeping both of its ends.
//
// Its text is given with setFullText(): QLabel's own setText() is hidden
// here, since what it sets is only what shows and the next fitting (at a
// show or a resize) would put the old whole text back over it. A text set
// through a QLabel pointer all the same is taken as the new whole text.

#include <QLabel>

namespace velmora {

class ElidedLabel final : public QLabel {
public:
  ElidedLabel(QString text, QWidget* parent, Qt::TextElideMode mode = Qt::ElideRight);

  const QString& fullText() const { return full_; }
  void setFullText(const QString& text);
  void setText(const QString&) = delete;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void showFitting();

  QString full_;
  // What the label was last given to show.
  QString shown_;
  Qt::TextElideMode mode_;
};

} // namespace velmora
