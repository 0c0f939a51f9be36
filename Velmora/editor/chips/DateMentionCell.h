#pragma once
// How one date chip looks at a moment: its label ("Today", "Tomorrow, 9:00
// AM", "Mar 4, 2026") and its emphasis (neutral, today, reminder, elapsed,
// completed), with the size and drawing that follow from them. A value made
// for a moment; refresh() says whether a later moment changed either, which
// is when the chip must be laid out again (its width may change).

#include "core/dates/DateEnvironment.h"
#include "core/dates/DateMention.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace velmora {

struct DateMentionCell {
  DateMention mention;
  QString label;
  DateMention::Emphasis emphasis = DateMention::Emphasis::neutral;

  static constexpr double kHeight = 24;
  // Margin, symbol, gap and margin around the label.
  static constexpr double kChrome = 32;

  static DateMentionCell make(const DateMention& mention, bool completed, Timestamp now,
                              const DateEnvironment& environment);

  // Reads the chip again at `now`; true when its label or emphasis changed.
  bool refresh(Timestamp now, bool completed, const DateEnvironment& environment);

  // Medium weight for today, regular otherwise; 14 px.
  static QFont font(DateMention::Emphasis emphasis);
  QSizeF size() const;

  struct Ink {
    QColor color;
    double fillOpacity = 0.06;
  };
  // `label` is the text colour of the chip's line, which tells light from
  // dark.
  static Ink ink(DateMention::Emphasis emphasis, const QColor& label);

  // Draws into `frame`; a hovered chip's fill is stronger while its window
  // is active.
  void draw(QPainter& painter, const QRectF& frame, const QColor& label, bool hovered) const;

  friend bool operator==(const DateMentionCell&, const DateMentionCell&) = default;
};

} // namespace velmora
