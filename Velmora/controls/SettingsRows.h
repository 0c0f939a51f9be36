#pragma once
// The pieces every settings page is built from, also used by the settings
// sections of other parts of the application:
// - SettingsSection: a 15 px medium title over its rows, 16 apart;
// - SettingsRow: a 13 px title with an optional 12 px secondary detail that
//   wraps, and an action at its own width on the trailing side (at least 32
//   high);
// - SettingsDetailRow: a 13 px title and a 12 px secondary value that wraps
//   trailing-aligned and can be selected;
// - SettingsActionButton: a 12 px medium text button, 32 high, 11 px of
//   padding each side, in the control look with the given emphasis;
// - SettingsIssueText: a 12 px wrapping sentence behind an exclamation mark.

#include "Velmora/controls/look/ControlPalette.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace velmora {

class ControlButton;

// Secondary text in the appearance.
QColor settingsSecondaryText(Appearance appearance);

class SettingsSection final : public QWidget {
  Q_OBJECT
public:
  SettingsSection(const QString& title, Appearance appearance, QWidget* parent = nullptr);
  void addRow(QWidget* row);
  QLabel* titleLabel() const { return title_; }

private:
  QLabel* title_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
};

class SettingsRow final : public QWidget {
  Q_OBJECT
public:
  SettingsRow(const QString& title, const std::optional<QString>& detail, QWidget* action, Appearance appearance,
              QWidget* parent = nullptr);
  void setTitle(const QString& title);
  void setDetail(const std::optional<QString>& detail);
  QLabel* titleLabel() const { return title_; }
  QLabel* detailLabel() const { return detail_; }
  QWidget* action() const { return action_; }

private:
  QLabel* title_ = nullptr;
  QLabel* detail_ = nullptr;
  QWidget* action_ = nullptr;
};

class SettingsDetailRow final : public QWidget {
  Q_OBJECT
public:
  SettingsDetailRow(const QString& title, const QString& value, Appearance appearance, QWidget* parent = nullptr);
  QLabel* valueLabel() const { return value_; }

private:
  QLabel* value_ = nullptr;
};

// A SettingsActionButton; setSettingsButtonTitle() keeps its size fitted.
ControlButton* makeSettingsActionButton(const QString& title, ControlEmphasis emphasis, bool selected,
                                        Appearance appearance, QWidget* parent = nullptr);
void setSettingsButtonTitle(ControlButton* button, const QString& title);

class SettingsIssueText final : public QWidget {
  Q_OBJECT
public:
  SettingsIssueText(const QString& message, Appearance appearance, QWidget* parent = nullptr);
  void setMessage(const QString& message);
  QLabel* messageLabel() const { return message_; }

private:
  QLabel* message_ = nullptr;
};

} // namespace velmora
