#pragma once
// One result of the content picker, a button drawn in the popovers' quiet
// action style (radius 8, filled while highlighted or under the pointer):
// 9 points inside its edges, 10 between its parts, the symbol of a passage
// ("text.quote") or a thought ("doc.text") in an 18-point frame, the title
// in 12-point type on up to two lines over "In " and its source in 11-point
// tertiary type on one, and the action label ("Add", "In workspace",
// "Connect") in 11-point secondary type at its end. Each row is as high as
// what it shows. Identified as "content-picker-result-" and the result's id.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/store/ContentCatalog.h"

#include <QAbstractButton>
#include <QFont>
#include <QStringList>

namespace velmora {

class HoverFade;

class ContentPickerRow final : public QAbstractButton {
  Q_OBJECT
public:
  static constexpr int kPadding = 9;
  static constexpr int kGap = 10;
  static constexpr int kSymbolWidth = 18;

  ContentPickerRow(ContentCandidate candidate, QString action, Appearance appearance, QWidget* parent = nullptr);

  const ContentCandidate& candidate() const { return candidate_; }
  const QString& action() const { return action_; }
  void setAction(const QString& action);
  bool selected() const { return selected_; }
  void setSelected(bool selected);

  // The title's lines at the row's width (one or two), and the source line
  // ("In " and the source, elided; empty without a source).
  QStringList titleLines() const;
  QString sourceLine() const;
  // The picker symbol drawn at the row's start ("text.quote" or "doc.text"),
  // and where.
  QString symbolName() const;
  QRectF symbolRect() const;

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
  int textWidth(int width) const;
  QStringList titleLinesAt(int width) const;
  void describe();

  ContentCandidate candidate_;
  QString action_;
  Appearance appearance_;
  QFont titleFont_;
  QFont sourceFont_;
  QFont actionFont_;
  bool selected_ = false;
  HoverFade* hoverFade_ = nullptr;
};

} // namespace velmora
