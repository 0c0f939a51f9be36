#pragma once
// The strip across the top of the page column while the store holds a
// storage error: the library opened read-only (its headline says why: damaged,
// read-only, a full disk, in use elsewhere; the sentence under it says what
// it means; the button leads to the Library settings, where a backup can be
// restored), or a save failed
// (the button retries the save at once, and the text asks to keep the
// program open). The error's own words unfold below, in a box that grows
// with the text from 16 to 100 px and scrolls beyond.
//
// The root view makes a banner each time an error is set anew and removes
// it when the error is cleared; the details fold again whenever read-only
// changes.

#include "Velmora/controls/look/ControlPalette.h"

#ifndef Q_MOC_RUN
#include "Velmora/store/StoreValues.h"
#endif

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;

namespace velmora {

class AppStore;
class ControlButton;
class StorageRecoveryController;

struct StorageBannerTexts {
  QString title;
  QString explanation;
  QString button;
  QString buttonAccessibleName;

  friend bool operator==(const StorageBannerTexts&, const StorageBannerTexts&) = default;
};

// `opening`: the headline and sentence of a library that opened read-only,
// when the store has them.
struct OpeningProblem {
  QString headline;
  QString sentence;
};
StorageBannerTexts storageBannerTexts(bool readOnly, bool retrying, const std::optional<OpeningProblem>& opening = {});
// The details box's height for a text this tall: at least 16, at most 100.
int storageDetailsHeight(int textHeight);
// What the details box shows: the error's sentence, whole and selectable,
// then the storage layer's own words.
QString storageErrorText(const AppStore& store);

class StorageRecoveryBanner final : public QWidget {
  Q_OBJECT
public:
  StorageRecoveryBanner(AppStore& store, StorageRecoveryController& recovery, Appearance appearance,
                        std::function<void(SettingsPage)> openSettings, QWidget* parent = nullptr);

  void refresh();
  bool showsDetails() const { return showsDetails_; }
  void setShowsDetails(bool shown);

  QLabel* titleLabel() const { return title_; }
  QLabel* explanationLabel() const { return explanation_; }
  ControlButton* detailsButton() const { return details_; }
  ControlButton* recoveryButton() const { return recover_; }
  QScrollArea* detailsBox() const { return box_; }
  QLabel* detailsText() const { return text_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void fitDetails();

  AppStore& store_;
  QPointer<StorageRecoveryController> recovery_;
  Appearance appearance_;
  std::function<void(SettingsPage)> openSettings_;
  bool showsDetails_ = false;
  bool readOnly_ = false;
  QLabel* title_ = nullptr;
  QLabel* explanation_ = nullptr;
  ControlButton* details_ = nullptr;
  ControlButton* recover_ = nullptr;
  QScrollArea* box_ = nullptr;
  QLabel* text_ = nullptr;
};

} // namespace velmora
