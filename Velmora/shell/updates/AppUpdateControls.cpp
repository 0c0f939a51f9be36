/*
 * Turns the updater's phase into what the user sees: a reminder button and a settings section.
 * Free functions map a phase to its wording and hold no state. Each widget reads the updater
 * afresh in its refresh(), which runs at the end of construction and again on the updater's
 * changed signal. Clicks are handed to the updater, and the widgets keep no copy of its phase.
 */
#include "Velmora/shell/updates/AppUpdateControls.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/shell/updates/AppUpdates.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace velmora {

using Kind = AppUpdatePhase::Kind;

// No value means there is nothing to offer, and AppUpdateButton hides on it. Idle, checking,
// current and failed are left to the settings text, so the button shows only from an available
// update through its installation.
std::optional<UpdateButtonLook> updateButtonLook(const AppUpdatePhase& phase) {
  const QString progress = QStringLiteral("Show update progress");
  switch (phase.kind) {
  case Kind::available:
    return UpdateButtonLook{QStringLiteral("Update available"), QStringLiteral("arrow.down.circle"),
                            QStringLiteral("Velmora ") + phase.version +
                                QStringLiteral(" is available. View the update and what’s new.")};
  case Kind::downloading:
    return UpdateButtonLook{QStringLiteral("Downloading update…"), QStringLiteral("arrow.down.circle"), progress};
  case Kind::preparing:
    return UpdateButtonLook{QStringLiteral("Preparing update…"), QStringLiteral("arrow.down.circle"), progress};
  case Kind::ready:
    return UpdateButtonLook{QStringLiteral("Restart to update"), QStringLiteral("arrow.clockwise"),
                            QStringLiteral("Restart Velmora to install the downloaded update")};
  case Kind::installing:
    return UpdateButtonLook{QStringLiteral("Installing update…"), QStringLiteral("arrow.down.circle"), progress};
  case Kind::idle:
  case Kind::checking:
  case Kind::current:
  case Kind::failed: return std::nullopt;
  }
  // Reached when kind matches no case; leaving out a default lets a compiler warn about an
  // enumerator not handled above.
  return std::nullopt;
}

QString updateSettingsStatus(const AppUpdatePhase& phase, const std::optional<QString>& issue,
                             const std::optional<Timestamp>& lastChecked) {
  // An issue outranks the phase: while one is set its text is shown, even if a download is
  // running.
  if (issue) return *issue;
  switch (phase.kind) {
  case Kind::current: return QStringLiteral("You’re up to date.");
  case Kind::checking: return QStringLiteral("Checking for updates…");
  // A failed phase without an issue reads like idle: the time of the last check, or a general line
  // when no time is known.
  case Kind::idle:
  case Kind::failed: {
    if (!lastChecked) return QStringLiteral("Updates appear here when they’re available.");
    const QDateTime when = lastChecked->toDateTime().toLocalTime();
    const QLocale locale;
    return QStringLiteral("Last checked ") + locale.toString(when.date(), QLocale::ShortFormat) + QStringLiteral(", ") +
           locale.toString(when.time(), QLocale::ShortFormat) + QLatin1Char('.');
  }
  case Kind::downloading: return QStringLiteral("Downloading update…");
  case Kind::preparing: return QStringLiteral("Preparing update…");
  case Kind::ready: return QStringLiteral("Restart to update");
  case Kind::installing: return QStringLiteral("Installing update…");
  case Kind::available: return QStringLiteral("Update available");
  }
  return {};
}

// Only the wording changes with the phase; the settings button's click calls checkForUpdates()
// either way.
QString updateSettingsButtonTitle(const AppUpdatePhase& phase) {
  return phase.underWay() ? QStringLiteral("View update…") : QStringLiteral("Check for updates…");
}

AppUpdateButton::AppUpdateButton(AppUpdates& updates, bool compact, Appearance appearance, QWidget* parent)
    : QWidget(parent), updates_(&updates), compact_(compact), appearance_(appearance) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  ControlButton::Style style;
  style.selected = true;
  style.emphasis = ControlEmphasis::quiet;
  style.cornerRadius = 10;
  style.tint = paletteColor(PaletteColor::gold, appearance);
  style.textPadding = 11;
  style.iconSize = 13;
  button_ = new ControlButton(style, this);
  QFont font = button_->font();
  font.setPixelSize(12);
  font.setWeight(QFont::Medium);
  button_->setFont(font);
  button_->setAppearance(appearance);
  row->addWidget(button_);
  connect(button_, &ControlButton::clicked, this, [this] {
    if (updates_) updates_->activateReminder();
  });
  connect(&updates, &AppUpdates::changed, this, &AppUpdateButton::refresh);
  refresh();
}

// The owner decides presence and the phase decides whether there is a look to show; both must
// hold. With present true and the phase current, the button stays hidden.
void AppUpdateButton::setPresent(bool present) {
  present_ = present;
  refresh();
}

void AppUpdateButton::refresh() {
  const std::optional<UpdateButtonLook> look = updates_ ? updateButtonLook(updates_->phase()) : std::nullopt;
  // Empty, and taking no room, while nothing is offered.
  setVisible(present_ && look.has_value());
  // A look exists only if updates_ was set, so the lines below use it without another check. A
  // hidden button keeps its earlier text and icon.
  if (!look) return;
  button_->setText(look->title);
  button_->setIcon(symbolIcon(look->symbol, paletteColor(PaletteColor::gold, appearance_)));
  button_->setToolTip(look->help);
  button_->setAccessibleName(look->help);
  button_->setEnabled(updates_->canCheck());
  // Measured after the text and icon are set, because the hint depends on them: going from “Update
  // available” to “Downloading update…” needs a new width.
  QSize size = button_->sizeHint();
  size.setHeight(compact_ ? 32 : 36);
  // Compact pins both dimensions to the hint at 32 px high; otherwise the hint is only the least
  // width, and the button may stretch along its row at 36 px.
  if (compact_) {
    button_->setFixedSize(size);
  } else {
    button_->setFixedHeight(size.height());
    button_->setMinimumWidth(size.width());
    button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
}

AppUpdateSettings::AppUpdateSettings(AppUpdates& updates, Appearance appearance, QWidget* parent)
    : QWidget(parent), updates_(&updates) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* section = new SettingsSection(QStringLiteral("Updates"), appearance, this);
  column->addWidget(section);
  check_ = makeSettingsActionButton(updateSettingsButtonTitle(updates.phase()), ControlEmphasis::secondary, false,
                                    appearance);
  connect(check_, &ControlButton::clicked, this, [this] {
    if (updates_) updates_->checkForUpdates();
  });
  row_ = new SettingsRow(QStringLiteral("Version ") + updates.installedVersion(), QString(), check_, appearance);
  section->addRow(row_);
  automatic_ = new QCheckBox(QStringLiteral("Check for updates automatically"));
  QFont font = automatic_->font();
  font.setPixelSize(13);
  automatic_->setFont(font);
  // Uses clicked rather than toggled: setChecked() does not emit clicked, so refresh() can set the
  // box without writing the setting back to the updater.
  connect(automatic_, &QCheckBox::clicked, this, [this](bool on) {
    // The shown value follows the updater, not the click.
    if (updates_) updates_->setAutomaticChecks(on);
    // If the updater kept its old value, this puts the box back at once, without waiting for a
    // changed signal.
    refresh();
  });
  section->addRow(automatic_);
  auto* note = new QLabel(QStringLiteral("You choose when to install."));
  QFont noteFont = note->font();
  noteFont.setPixelSize(12);
  note->setFont(noteFont);
  QPalette palette = note->palette();
  palette.setColor(QPalette::WindowText, settingsSecondaryText(appearance));
  note->setPalette(palette);
  section->addRow(note);
  connect(&updates, &AppUpdates::changed, this, &AppUpdateSettings::refresh);
  refresh();
}

void AppUpdateSettings::refresh() {
  if (!updates_) return;
  row_->setDetail(updateSettingsStatus(updates_->phase(), updates_->issue(), updates_->lastChecked()));
  setSettingsButtonTitle(check_, updateSettingsButtonTitle(updates_->phase()));
  check_->setEnabled(updates_->canCheck());
  automatic_->setChecked(updates_->automaticChecks());
}

} // namespace velmora
