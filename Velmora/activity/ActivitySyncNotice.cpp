/*
 * Mirrors the controller's sentence in a label: a change of the issue and a change of place both
 * run follow(), which reads the current sentence again.
 */
#include "Velmora/activity/ActivitySyncNotice.h"

#include "Velmora/activity/ActivitySyncController.h"
#include "Velmora/controls/SettingsRows.h"

namespace velmora {

ActivitySyncNotice::ActivitySyncNotice(ActivitySyncController& controller, Appearance appearance, QWidget* parent)
    : QLabel(parent), controller_(controller) {
  setObjectName(QStringLiteral("history-sync-notice"));
  // The sentence is the controller's own, never markup.
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  QFont small = font();
  small.setPixelSize(12);
  setFont(small);
  QPalette quiet = palette();
  quiet.setColor(QPalette::WindowText, settingsSecondaryText(appearance));
  setPalette(quiet);
  connect(&controller, &ActivitySyncController::issueChanged, this, &ActivitySyncNotice::follow);
  // The signal tells only of later changes, so a sentence that already stands is read here once.
  follow();
}

void ActivitySyncNotice::setPresent(bool present) {
  present_ = present;
  follow();
}

void ActivitySyncNotice::follow() {
  const std::optional<QString>& issue = controller_.issue();
  setText(issue.value_or(QString()));
  // Both conditions must hold, so setPresent(true) does not bring up an empty line.
  setVisible(present_ && issue.has_value());
}

} // namespace velmora
