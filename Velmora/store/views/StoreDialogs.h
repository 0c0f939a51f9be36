#pragma once
// The questions the store's operations ask, shown as the desktop's dialogs:
// choosing and confirming a backup to restore, keeping an exploring
// workspace before leaving it, confirming a removal, and confirming that the
// history is cleared.
//
// Each opens over the window it was asked from and returns at once, never
// running an event loop of its own: the menu, row or button that asked may
// be rebuilt or freed while the question is open, and nothing of theirs is
// still running when it is answered. The answer comes when the dialog
// closes. A presenter that goes while its question is open closes it
// unanswered.

#include "Velmora/activity/ClearHistoryAlert.h"
#include "Velmora/store/BackupRestore.h"
#include "Velmora/store/LeaveCheck.h"
#include "Velmora/store/RemovalRules.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QDialog;

namespace velmora {

// The dialogs one presenter has open. The window they open over is that of
// `over` when given (and still there), else the active window.
class OpenQuestions {
public:
  explicit OpenQuestions(QWidget* over = nullptr);
  ~OpenQuestions();
  OpenQuestions(const OpenQuestions&) = delete;
  OpenQuestions& operator=(const OpenQuestions&) = delete;

  QWidget* window() const;
  // Opens `dialog` (made over window(), not yet shown) window-modal; it goes
  // once closed. `closed` runs when it finishes, only while this lives.
  void open(QDialog* dialog, std::function<void(int result)> closed);

private:
  QPointer<QWidget> over_;
  // The answers' receiver: with it go the connections of every open dialog.
  QObject answers_;
  std::vector<QPointer<QDialog>> open_;
};

// The file dialog ("Choose backup", JSON files only) and the confirmation
// alert ("Replace this library?", buttons "Cancel", the default, then
// "Restore backup").
class DialogRestorePresenter final : public RestorePresenter {
public:
  explicit DialogRestorePresenter(QWidget* over = nullptr) : questions_(over) {}
  void chooseFile(std::function<void(std::optional<QString>)> chosen) override;
  void confirm(const QString& filename, bool synced, bool recovery, std::function<void(bool)> answered) override;

private:
  OpenQuestions questions_;
};

// The alert "Keep this workspace?" with a name field holding the title and
// the buttons "Save workspace", "Don’t save" and "Cancel".
class DialogKeepWorkspacePresenter final : public KeepWorkspacePresenter {
public:
  explicit DialogKeepWorkspacePresenter(QWidget* over = nullptr) : questions_(over) {}
  void ask(const QString& title, std::function<void(KeepWorkspaceAnswer)> answered) override;

private:
  OpenQuestions questions_;
};

// The message box of a removal confirmation.
class DialogRemovalAlertPresenter final : public RemovalAlertPresenter {
public:
  explicit DialogRemovalAlertPresenter(QWidget* over = nullptr) : questions_(over) {}
  void confirm(const RemovalAlert& alert, std::function<void(bool)> answered) override;

private:
  OpenQuestions questions_;
};

// The alert "Clear history?" with "Cancel" (the escape button) and the
// destructive "Clear history".
class DialogClearHistoryPresenter final : public ClearHistoryPresenter {
public:
  explicit DialogClearHistoryPresenter(QWidget* over = nullptr) : questions_(over) {}
  void confirm(const ClearHistoryAlert& alert, std::function<void(bool)> answered) override;

private:
  OpenQuestions questions_;
};

} // namespace velmora
