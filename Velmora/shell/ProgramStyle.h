#pragma once
// The program's widget style: the desktop's own, except that the menu bar's
// and tool bars' overflow arrows are loaded when first shown. Loading one
// reads a PNG, and Qt's image reader first opens every image format plugin
// installed: made with the menu bar, that held up the window's first paint.

#include <QProxyStyle>

namespace velmora {

class ProgramStyle final : public QProxyStyle {
  Q_OBJECT
public:
  // Over the style named `base` (the desktop's, or the one the user chose).
  explicit ProgramStyle(const QString& base);
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

} // namespace velmora
