#pragma once
// Small pieces the sync screens share: plain-text labels in the system font
// at a fixed size (names, addresses and device names from the service are
// always plain text, never rich text), the small progress indicator, and
// the secondary colour.

#include "Velmora/controls/look/ControlPalette.h"

#include <QFont>
#include <QString>

class QLabel;
class QProgressBar;
class QWidget;

namespace velmora {

QLabel* syncLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent);
QLabel* syncSecondaryLabel(const QString& text, int pixelSize, Appearance appearance, QWidget* parent);
// A wrapping label that takes its whole height.
QLabel* syncWrappingLabel(const QString& text, int pixelSize, Appearance appearance, bool secondary, QWidget* parent);
QProgressBar* syncProgress(const QString& accessibleName, QWidget* parent);

} // namespace velmora
