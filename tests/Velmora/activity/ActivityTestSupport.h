#pragma once
// A store over a small library with the real activity ledger, a fixed clock
// and time zone, and manual timers, for the activity tests of the
// application. The widget application is created once, offscreen.

#include "Velmora/activity/ActivitySession.h"
#include "Velmora/activity/LedgerActivity.h"
#include "Velmora/library/LocalSearchIndex.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/StoreNeighbours.h"
#include "Velmora/store/WorkspaceAvailability.h"
#include "tests/support/HeldLeaveQuestion.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/store/Preferences.h"
#include "core/storage/LibraryDisk.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace velmora::testing {

QApplication& widgetApplication();

// The real ledger, noting the calls that reach the history browser.
class NotingLedgerActivity final : public LedgerActivity {
public:
  using LedgerActivity::LedgerActivity;
  void redactPresentation(AppStore& store) override {
    calls.push_back("redactPresentation");
    LedgerActivity::redactPresentation(store);
  }
  void resetPresentation(AppStore& store) override {
    calls.push_back("resetPresentation");
    LedgerActivity::resetPresentation(store);
  }
  std::vector<std::string> calls;
};

// The real history session, its Back and Forward places in `navigation`
// (leaving asks only while a gathered workspace is open).
class ActivityNeighbours final : public velmora::testing::QuietNeighbours {
public:
  ActivityNeighbours(const ZoneSource& zone, const Clock& clock) : activity_(zone), zone_(zone), clock_(clock) {}
  ActivitySeam& activity() override { return activity_; }
  ContentOperationsSeam& contentOperations() override { return content_; }
  std::unique_ptr<HistoryBrowserSeam> makeHistorySession() override;
  NotingLedgerActivity& ledger() { return activity_; }
  ActivitySession& history() { return *history_; }

  NavigationHistory navigation;
  // The history's writing search, as the program's.
  LocalSearchIndex search;
  // Answers later, as a person does, when the question is asked, about the
  // store the history session belongs to.
  HeldLeaveQuestion question;
  AppStore* store = nullptr;

private:
  NotingLedgerActivity activity_;
  QuietWindowContent content_;
  const ZoneSource& zone_;
  const Clock& clock_;
  ActivitySession* history_ = nullptr;
};

// Notes (T1) with a paragraph P1 and a to-do K1; Ideas (T2) with P2; a
// standalone to-do S and a standalone paragraph Q; the saved workspace
// "Garden" (W) and the exploring workspace X.
Archive sampleArchive(Timestamp now);

class ActivityStore {
public:
  ActivityStore();
  ~ActivityStore();

  // Opens `archive` (read-only when `readOnly`); a missing ledger stays
  // missing only for a read-only store.
  AppStore& open(Archive archive, bool readOnly = false);
  AppStore& store() { return *store_; }
  // The library as saved in its file.
  Archive saved() const;
  const ActivityLedger& ledger() const { return *store_->archive().activity; }
  // Stored events, oldest sequence first.
  std::vector<ActivityEvent> events() const;

  ManualClock clock{Timestamp{800000000}};
  ManualDelayedCalls delays{&clock};
  FixedZone zone{QTimeZone("Europe/Berlin")};
  ActivityNeighbours neighbours{zone, clock};

private:
  QTemporaryDir dir_;
  std::unique_ptr<Preferences> preferences_;
  std::unique_ptr<LibraryDisk> disk_;
  std::unique_ptr<AppStore> store_;
};

// Changes a block's text as the editor does: one transaction.
void typeInto(AppStore& store, const QString& blockID, const QString& text);

} // namespace velmora::testing
