/*
 * Fills the window's place while the library opens: first a plain background, then, after
 * kAnnounceDelayMs, a centred busy indicator with a sentence. The delay keeps a quick opening from
 * flashing a message.
 */
#include "Velmora/shell/OpeningPlaceholder.h"

#include "Velmora/controls/ShellLook.h"
#include "Velmora/store/DelayedCalls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace velmora {

OpeningPlaceholder::OpeningPlaceholder(Appearance appearance, DelayedCalls& delays, QWidget* parent) : QWidget(parent) {
  fillBackground(this, paletteColor(PaletteColor::shell, appearance));
  auto* outer = new QHBoxLayout(this);
  progress_ = new QWidget(this);
  auto* row = new QHBoxLayout(progress_);
  row->setSpacing(10);
  auto* busy = new QProgressBar(progress_);
  // An equal minimum and maximum put the bar in its busy state, as there is no progress to
  // measure.
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  busy->setFixedSize(16, 16);
  auto* text = new QLabel(QStringLiteral("Opening your library…"), progress_);
  QFont font = text->font();
  font.setPixelSize(13);
  text->setFont(font);
  QPalette palette = text->palette();
  palette.setColor(QPalette::WindowText,
                   appearance == Appearance::dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128));
  text->setPalette(palette);
  row->addWidget(busy);
  row->addWidget(text);
  // One element for accessibility: the sentence says it all.
  progress_->setAccessibleName(text->text());
  outer->addWidget(progress_, 0, Qt::AlignCenter);
  // Hidden before the call is scheduled, so that the delayed show is what reveals it.
  progress_->hide();
  announce_ = delays.after(std::chrono::milliseconds(kAnnounceDelayMs), [this] { progress_->show(); });
}

OpeningPlaceholder::~OpeningPlaceholder() = default;

// Asks for the row's own flag, so the answer holds even while the placeholder or its window isn't
// on screen.
bool OpeningPlaceholder::showsProgress() const {
  return !progress_->isHidden();
}

} // namespace velmora
