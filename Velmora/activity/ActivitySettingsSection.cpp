#include "Velmora/activity/ActivitySettingsSection.h"

#include "Velmora/activity/SettingsSwitch.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// One row: the title over its explanation, the control on the right.
void addRow(QGridLayout* rows, int row, const QString& title, const QString& detail, QWidget* control) {
  auto* text = new QWidget;
  auto* lines = new QVBoxLayout(text);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(2);
  auto* heading = new QLabel(title);
  heading->setObjectName(QStringLiteral("rowTitle"));
  auto* explanation = new QLabel(detail);
  explanation->setObjectName(QStringLiteral("rowDetail"));
  explanation->setWordWrap(true);
  explanation->setForegroundRole(QPalette::PlaceholderText);
  lines->addWidget(heading);
  lines->addWidget(explanation);
  rows->addWidget(text, row, 0);
  rows->addWidget(control, row, 1, Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace

ActivitySettingsSection::ActivitySettingsSection(AppStore& store, ClearHistoryPresenter& presenter, QWidget* parent)
    : QWidget(parent),
      controller_(new ActivitySettingsController(store, presenter, this)),
      record_(new SettingsSwitch(QStringLiteral("Record history"))),
      opened_(new SettingsSwitch(QStringLiteral("Include opened items"))),
      clear_(new QPushButton(QStringLiteral("Clear history\u2026"))) {
  setObjectName(QStringLiteral("activitySettings"));
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(10);
  auto* title = new QLabel(QStringLiteral("History"));
  title->setObjectName(QStringLiteral("sectionTitle"));
  QFont heading = title->font();
  heading.setBold(true);
  title->setFont(heading);
  layout->addWidget(title);

  auto* rows = new QGridLayout;
  rows->setHorizontalSpacing(24);
  rows->setVerticalSpacing(14);
  rows->setColumnStretch(0, 1);
  addRow(rows, 0, QStringLiteral("Record history"),
         QStringLiteral("Remember what you open and change in Velmora. Activity is kept for one year, then "
                        "automatically removed."),
         record_);
  addRow(rows, 1, QStringLiteral("Include opened items"),
         QStringLiteral("Record deliberate visits as well as changes. Previews and automatic window restoration are "
                        "excluded."),
         opened_);
  addRow(rows, 2, QStringLiteral("Clear history"),
         QStringLiteral("Remove recorded titles, task labels, and actions. Your writing, tasks, and workspaces are "
                        "kept."),
         clear_);
  layout->addLayout(rows);
  layout->addStretch();

  clear_->setAutoDefault(false);
  connect(record_, &QAbstractButton::clicked, controller_, &ActivitySettingsController::setRecording);
  connect(opened_, &QAbstractButton::clicked, controller_, &ActivitySettingsController::setIncludeOpened);
  connect(clear_, &QPushButton::clicked, controller_, &ActivitySettingsController::requestClear);
  connect(controller_, &ActivitySettingsController::changed, this, &ActivitySettingsSection::refresh);
  refresh();
}

void ActivitySettingsSection::refresh() {
  const ActivitySettingsState state = controller_->state();
  setEnabled(state.usable);
  record_->setChecked(state.recording);
  opened_->setChecked(state.includeOpened);
  opened_->setEnabled(state.includeOpenedUsable);
}

} // namespace velmora
