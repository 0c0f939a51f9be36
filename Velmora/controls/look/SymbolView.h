#pragma once
// A symbol of the catalogue shown on its own, centred in the widget's frame
// at a side in points, in a colour: a row's icon or a field's glass. It
// takes no clicks and says nothing to assistive technology.

#include <QColor>
#include <QString>
#include <QWidget>

namespace velmora {

class SymbolView final : public QWidget {
public:
  SymbolView(QString name, double side, QColor color, QWidget* parent = nullptr);

  const QString& name() const { return name_; }
  double side() const { return side_; }
  const QColor& color() const { return color_; }
  void setName(const QString& name);
  void setColor(const QColor& color);

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString name_;
  double side_;
  QColor color_;
};

} // namespace velmora
