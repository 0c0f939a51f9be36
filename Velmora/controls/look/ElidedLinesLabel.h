#pragma once
// A label for a title that may take a few lines: it wraps the whole text at
// word boundaries and shows as many whole lines as its height holds (at
// most `maxLines`, at least one). When the text needs more, the last line
// shown ends in "…": a title is shown whole or cut on a line, never through
// the middle of one. Lines start at the top.
//
// It asks its layout for the lines the whole text needs (up to `maxLines`)
// at the width it is given, and for one line at the least, so a crowded
// row takes lines from it rather than cutting it. text() is what is shown;
// fullText() what was set, with setFullText() (QLabel's setText() is hidden,
// as in ElidedLabel; a text set through a QLabel pointer all the same is
// taken as the new whole text at the next fitting).

#include <QLabel>

#include <vector>

namespace velmora {

class ElidedLinesLabel final : public QLabel {
public:
  ElidedLinesLabel(QString text, int maxLines, QWidget* parent);

  const QString& fullText() const { return full_; }
  void setFullText(const QString& text);
  void setText(const QString&) = delete;
  // The lines shown (for tests).
  int shownLines() const { return shownLines_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  struct Span {
    int start = 0;
    int length = 0;
  };
  std::vector<Span> wrap(int width) const;
  void showFitting();

  QString full_;
  // What the label was last given to show.
  QString shown_;
  int maxLines_;
  int shownLines_ = 0;
};

} // namespace velmora
