#pragma once
// The AI page of the settings: the model service's key. It shows where the
// connection stands (the status row), lets the user enter a key, unlock a
// saved key the keyring holds back, or disconnect after a confirmation, and
// folds out the models the features use. It is a view over the model
// connection's state: every change of it updates the widgets in place (the
// key field keeps its text, cursor and focus).

#include "Velmora/controls/look/ControlPalette.h"

#ifndef Q_MOC_RUN
#include "Velmora/store/ModelConnectionSeam.h"
#endif

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;

namespace velmora {

class ControlButton;
class SettingsIssueText;
class SettingsRow;

// The status row's detail, by the first rule that matches.
QString aiStatusText(const ModelConnectionState& state);
// Restoring, or an operation running.
bool aiBusy(const ModelConnectionState& state);
// The saved key may be asked for again: locked, or the keyring failed to
// read it (not when no keyring runs, nor when its item holds no key).
bool aiNeedsUnlock(const ModelConnectionState& state);

// The alert "Disconnect AI?", opened over the window; `answered` is told,
// once it closes, whether "Disconnect" was chosen.
using DisconnectConfirmation = std::function<void(QWidget* parent, std::function<void(bool)> answered)>;
void askToDisconnect(QWidget* parent, std::function<void(bool)> answered);

class AiSettingsPage final : public QWidget {
  Q_OBJECT
public:
  AiSettingsPage(ModelConnectionSeam& connection, Appearance appearance, DisconnectConfirmation confirm,
                 QWidget* parent = nullptr);

  void refresh();

  // Read by tests.
  SettingsRow* statusRow() const { return status_; }
  QProgressBar* busyIndicator() const { return busy_; }
  ControlButton* disconnectButton() const { return disconnect_; }
  QLabel* restoringText() const { return restoring_; }
  QWidget* connectBlock() const { return connectBlock_; }
  QLineEdit* keyField() const { return key_; }
  ControlButton* connectButton() const { return connect_; }
  ControlButton* unlockButton() const { return unlock_; }
  SettingsIssueText* credentialIssueText() const { return credentialIssue_; }
  SettingsIssueText* errorText() const { return error_; }
  QToolButton* modelsToggle() const { return modelsToggle_; }
  QWidget* modelsDetails() const { return models_; }

private:
  QPointer<ModelConnectionSeam> connection_;
  DisconnectConfirmation confirm_;
  SettingsRow* status_ = nullptr;
  QWidget* statusAction_ = nullptr;
  QProgressBar* busy_ = nullptr;
  ControlButton* disconnect_ = nullptr;
  QLabel* restoring_ = nullptr;
  QWidget* connectBlock_ = nullptr;
  SettingsIssueText* credentialIssue_ = nullptr;
  QLineEdit* key_ = nullptr;
  ControlButton* connect_ = nullptr;
  ControlButton* unlock_ = nullptr;
  SettingsIssueText* error_ = nullptr;
  QToolButton* modelsToggle_ = nullptr;
  QWidget* models_ = nullptr;
};

} // namespace velmora
