#pragma once
// How one link chip looks: a rounded pill with an icon (the fetched site
// icon, or a symbol: a page for links into the library, an arrow for the
// web), the label (the chip's own title, else a local thought's title, else
// the fetched page title, else the fallback title) and, for web links, the
// short place name after it. A value; refresh() brings it up to date and
// says whether its size or look changed, which is when the chip must be laid
// out again.

#ifndef Q_MOC_RUN
#include "core/model/LinkMention.h"
#endif

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace velmora {

class LinkMetadataStore;

struct LinkMentionCell {
  LinkMention mention;
  QString label;
  QString domain;
  bool local = false;
  std::optional<QByteArray> iconData;
  QImage icon;
  double maxWidth = kWidestChip;
  bool completed = false;
  // Read once from the address at make(): refresh passes run after every
  // keystroke and must not parse the address again.
  QString fallbackTitle;
  QString webDomain;

  static constexpr double kHeight = 24;
  static constexpr double kWidestChip = 330;
  static constexpr double kNarrowestCap = 60;
  // Below this drawn width the place name is left out (the width keeps it).
  static constexpr double kDomainShownFrom = 170;

  // Initial values: the label is the chip's title, else its fallback title.
  static LinkMentionCell make(const LinkMention& mention);

  // `width` is what the text offers the chip; `localTitle` the title of a
  // link into the library (none for other links). True when the label, the
  // place name, the width cap, completion or the icon changed.
  bool refresh(const LinkMetadataStore* store, double width, bool completed, const std::optional<QString>& localTitle);

  // The width cap for an available width: at most 330, at least 60.
  static double widthCap(double available);

  static QFont labelFont();
  static QFont domainFont();
  bool showsDomain() const { return !local && label != domain; }
  QSizeF size() const;

  // "label · domain", for assistive technology.
  QString accessibleLabel() const;

  // `ink` is the text colour of the chip's line (light or dark appearance),
  // `secondary` the muted colour of the place name and symbol. A hovered
  // chip's fill is stronger while its window is active.
  void draw(QPainter& painter, const QRectF& frame, const QColor& ink, const QColor& secondary, bool hovered,
            bool activeWindow) const;
};

} // namespace velmora
