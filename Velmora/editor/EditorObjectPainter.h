#pragma once
// Draws the U+FFFC characters of embedded blocks and chips in a text
// document: for now a plain rounded box with a short label. The media, date
// and link cells replace it when they exist.

#include <QObject>
#include <QTextObjectInterface>

namespace velmora {

class EditorObjectPainter final : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

public:
  explicit EditorObjectPainter(QObject* parent = nullptr) : QObject(parent) {}

  // Draws the editor's objects in `document` (parent of the painter made here).
  static void install(QTextDocument* document);

  QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                  const QTextFormat& format) override;
};

} // namespace velmora
