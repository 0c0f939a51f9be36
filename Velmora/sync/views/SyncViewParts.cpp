/*
 * Builds ready-set labels and a busy bar for the sync screens; the secondary and wrapping labels
 * are made by the plain one and then adjusted, so a change to syncLabel reaches all three kinds.
 */
#include "Velmora/sync/views/SyncViewParts.h"

#include "Velmora/controls/SettingsRows.h"

#include <QLabel>
#include <QProgressBar>

namespace velmora {

QLabel* syncLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Without this QLabel guesses the format from the text, and a device name containing tags would
  // be shown as markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  label->setFont(font);
  return label;
}

QLabel* syncSecondaryLabel(const QString& text, int pixelSize, Appearance appearance, QWidget* parent) {
  QLabel* label = syncLabel(text, pixelSize, QFont::Normal, parent);
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, settingsSecondaryText(appearance));
  label->setPalette(colours);
  return label;
}

QLabel* syncWrappingLabel(const QString& text, int pixelSize, Appearance appearance, bool secondary, QWidget* parent) {
  QLabel* label = secondary ? syncSecondaryLabel(text, pixelSize, appearance, parent)
                            : syncLabel(text, pixelSize, QFont::Normal, parent);
  label->setWordWrap(true);
  label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  return label;
}

QProgressBar* syncProgress(const QString& accessibleName, QWidget* parent) {
  auto* progress = new QProgressBar(parent);
  // Equal ends put the bar in its busy state, which moves without showing a share done.
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setFixedSize(48, 8);
  progress->setAccessibleName(accessibleName);
  return progress;
}

} // namespace velmora
