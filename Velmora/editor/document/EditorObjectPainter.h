#pragma once
// Draws the U+FFFC characters of embedded blocks and chips in a text
// document. Date chips are drawn as their cell (DateMentionCell) read at the
// document's date moment, which the chip refresher moves on as time passes;
// the other objects are a plain rounded box with a short label until their
// own cells exist.

#ifndef Q_MOC_RUN
#include "Velmora/editor/chips/DateMentionCell.h"
#include "Velmora/links/LinkMentionCell.h"

#include "core/dates/DateEnvironment.h"
#endif

#include <QObject>
#include <QPointer>
#include <QTextObjectInterface>

#include <QHash>

#include <optional>

namespace velmora {

struct EditorObject;

class EditorObjectPainter final : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

public:
  explicit EditorObjectPainter(QObject* parent = nullptr) : QObject(parent) {}

  // Draws the editor's objects in `document` (parent of the painter made here).
  static void install(QTextDocument* document);
  // The painter installed in `document`, if any.
  static EditorObjectPainter* of(const QTextDocument* document);

  // The moment date chips are shown at; until one is set, the system clock's
  // now in the process's zone and locale.
  void setDateMoment(const DateEnvironment& environment, Timestamp now);
  const DateEnvironment& dateEnvironment() const { return environment_; }
  Timestamp dateNow() const;
  // The cell of a chip as drawn now; `completed` as its block says.
  DateMentionCell dateCell(const EditorObject& object, bool completed) const;

  // Link chips as their cells: what the last refresh pass read for each
  // chip (label, place name, icon), with the width cap and completion
  // applied as drawn. A chip no pass has read yet shows its initial cell.
  // `available` is the room the chip's place offers (chipRoom()); none
  // takes the whole writing width.
  LinkMentionCell linkCell(const LinkMention& mention, bool completed,
                           std::optional<double> available = std::nullopt) const;
  void setLinkCell(const LinkMention& mention, const LinkMentionCell& cell);
  // The width the text offers a chip (the writing width).
  void setChipWidth(double width) { chipWidth_ = width; }
  double chipWidth() const { return chipWidth_; }
  // The room a chip has at `position` of `document` when the writing is
  // `width` wide: a column's share in a table of two or more columns (less
  // the cell's padding), else the width less the paragraph's indent.
  static double chipRoom(const QTextDocument* document, int position, double width);
  // Embedded blocks are drawn and sized by `cells` (an object that also
  // implements QTextObjectInterface) once given; until then, and after it is
  // gone, as a plain box.
  void setEmbeddedCells(QObject* cells) { cells_ = cells; }

  // The document position of the chip under the pointer, if any.
  void setHoveredPosition(std::optional<int> position) { hovered_ = position; }
  std::optional<int> hoveredPosition() const { return hovered_; }

  // A date or link chip's frame from the box the layout gave it (which
  // stands on the baseline): it reaches 5 points below the baseline.
  static QRectF chipFrame(const QRectF& laidOut);

  QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                  const QTextFormat& format) override;

private:
  DateEnvironment environment_;
  std::optional<Timestamp> now_;
  std::optional<int> hovered_;
  QHash<QString, LinkMentionCell> linkCells_;
  double chipWidth_ = 300;
  QPointer<QObject> cells_;

  QTextObjectInterface* embeddedCells() const {
    return cells_ ? qobject_cast<QTextObjectInterface*>(cells_.data()) : nullptr;
  }
};

// Whether the block holding `position` is a ticked to-do.
bool objectCompleted(const QTextDocument* document, int position);

} // namespace velmora
