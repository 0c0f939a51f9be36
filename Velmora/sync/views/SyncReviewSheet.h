#pragma once
// The review sheet: the passage first in the controller's review list, with
// every saved version side by side; the user selects one and keeps it,
// keeps every version's writing ("Keep both"/"Keep all": the others become
// "Recovered writing" thoughts), or decides later (Escape). Nothing is
// resolved without an explicit choice. After a keep the sheet stays open and
// shows the next passage, or "All edits reviewed".
//
// A selection holds only while the passage's register is the one it was
// made on: when a receive changes it, the cards lose their selection, "Keep
// selected" disables and the stale-selection notice shows. A version that
// cannot be read blocks every choice for its passage; a read-only library
// blocks keeping but not selecting. Failures show at the bottom as the
// controller's review issue.

#include "Velmora/controls/look/ControlPalette.h"

#ifndef Q_MOC_RUN
#include "core/sync/SyncVersion.h"
#endif

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace velmora {

class AppStore;
class ControlButton;
class SettingsIssueText;
class SyncController;

// The user's pending selection: valid only for the key and register it was
// made on.
struct SyncReviewChoice {
  QString key;
  SyncRegister shownRegister;
  QString versionID;

  // The selected version, when `key` and `syncRegister` are still those of
  // the selection.
  std::optional<SyncVersion> version(const QString& forKey, const SyncRegister& syncRegister) const;
  friend bool operator==(const SyncReviewChoice&, const SyncReviewChoice&) = default;
};

class SyncReviewSheet final : public QDialog {
  Q_OBJECT
public:
  static constexpr int kWidth = 620;
  static constexpr int kHeight = 560;
  // Asks before keeping a deletion and returns; `answered` is told, once
  // the question closes, whether to go on.
  using DeletionConfirmation = std::function<void(QWidget* parent, std::function<void(bool)> answered)>;

  SyncReviewSheet(SyncController& sync, AppStore& store, Appearance appearance, QWidget* parent = nullptr,
                  DeletionConfirmation confirmDeletion = {});

  // The passage shown; none in the empty state.
  const std::optional<QString>& shownKey() const { return key_; }
  const std::optional<SyncReviewChoice>& choice() const { return choice_; }
  // The version buttons, in register order.
  const std::vector<ControlButton*>& versionButtons() const { return versionButtons_; }
  ControlButton* keepAllButton() const { return keepAll_; }
  ControlButton* keepSelectedButton() const { return keepSelected_; }
  ControlButton* decideLaterButton() const { return decideLater_; }
  ControlButton* doneButton() const { return done_; }
  QLabel* remainingLabel() const { return remaining_; }
  QLabel* thoughtTitleLabel() const { return thoughtTitle_; }
  SettingsIssueText* staleNotice() const { return stale_; }
  SettingsIssueText* issueText() const { return issue_; }

  void select(const QString& versionID);
  void keepAll();
  void keepSelected();

  // The title of a thought as the sheet shows it.
  static QString remainingText(std::size_t count);

private:
  void refresh();
  void rebuildPassage();
  void updateControls();
  // Keeps the version of the passage drawn with `reviewed`.
  void keep(const QString& key, const SyncRegister& reviewed, const QString& versionID);
  void finishKeep(std::optional<QString> failure);
  // The register of `key` in the store's replica.
  const SyncRegister* currentRegister() const;

  SyncController& sync_;
  AppStore& store_;
  Appearance appearance_;
  DeletionConfirmation confirmDeletion_;

  std::optional<QString> key_;
  std::optional<SyncRegister> register_;
  std::optional<SyncReviewChoice> choice_;
  bool readable_ = true;
  int written_ = 0;

  QVBoxLayout* passageSlot_ = nullptr;
  QWidget* passage_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* footer_ = nullptr;
  QLabel* remaining_ = nullptr;
  QLabel* thoughtTitle_ = nullptr;
  std::vector<ControlButton*> versionButtons_;
  std::vector<QWidget*> cards_;
  ControlButton* keepAll_ = nullptr;
  ControlButton* keepSelected_ = nullptr;
  ControlButton* decideLater_ = nullptr;
  ControlButton* done_ = nullptr;
  SettingsIssueText* stale_ = nullptr;
  SettingsIssueText* issue_ = nullptr;
};

} // namespace velmora
