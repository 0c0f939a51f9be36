#pragma once
// Everything the history screen remembers, outside its widgets: one session
// per open library, made before the store and kept for the store's life.
// The screen only observes it.
//
// Its state is one ActivitySnapshot, changed only through write(), which
// assigns and then tells observers (changed()) and the rail's published
// position (viewportNavigation()). The rail's scroll reports and the full
// day's top row are written in place without telling anyone, so scrolling
// never redraws the screen.
//
// Loads are told apart by requestID: every load start, reload, restore and
// reset renews it, and a load finishing under another id changes nothing.
// The groups are indexed by day on first use after they changed
// (groupsVersion), so the rail's per-day questions are lookups.
//
// GUI thread only.

#include "Velmora/activity/HistoryViewportNavigation.h"

#include <QObject>
#include <QUuid>

#ifndef Q_MOC_RUN
#include "Velmora/activity/HistoryLoading.h"
#include "Velmora/activity/HistoryRailLayout.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/StoreSeams.h"

#include "core/activity/DayCalendar.h"
#endif

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace velmora {

class ActivitySession final : public QObject, public HistoryBrowserSeam {
  Q_OBJECT
public:
  // `clock`, `zone` and `search` (the local search index the writing that
  // matches now is found with) must outlive the session.
  ActivitySession(const Clock& clock, const ZoneSource& zone, LocalSearch& search, QObject* parent = nullptr);
  ~ActivitySession() override;

  const ActivitySnapshot& state() const { return state_; }
  // The write rule: assign, then tell observers and the viewport navigation.
  void write(const std::function<void(ActivitySnapshot&)>& change);
  HistoryViewportNavigation& viewportNavigation() { return navigation_; }
  DayCalendar calendar() const { return zone_.calendar(); }
  const ZoneSource& zoneSource() const { return zone_; }
  Timestamp now() const { return clock_.now(); }
  Timestamp today() const { return calendar().startOfDay(now()); }

  // The shown view's filters: the overview's, or the open day's.
  const QString& query() const { return state_.day ? state_.dayQuery : state_.query; }
  ActivityScope scope() const { return state_.day ? state_.dayScope : state_.scope; }
  bool filtered() const { return !query().isEmpty() || scope() != ActivityScope::all; }

  const std::optional<QString>& error() const { return error_; }
  void setError(std::optional<QString> error);
  // Renewed to make the screen load again.
  const QUuid& refresh() const { return refresh_; }
  // Renewed to ask the search field for the keyboard.
  const QUuid& searchFocus() const { return searchFocus_; }
  void renewSearchFocus();
  // The ledger the shown groups came from; none when unknown.
  const std::optional<ActivityLedger>& source() const { return source_; }
  void setSource(std::optional<ActivityLedger> source) { source_ = std::move(source); }
  const QUuid& requestID() const { return requestID_; }
  QUuid renewRequest();

  // The groups of a day, in the order of the loaded groups (newest first).
  std::vector<const ActivityGroup*> entries(Timestamp day);
  bool hasEntries(Timestamp day);

  void reload();
  void refreshOverview();
  void reset();
  // Anchors the rail at `date`'s day (never later than today) and asks it
  // to scroll there; the anchor is saved for the next start.
  void jump(Timestamp date);
  // A scroll report of the rail (in place; publishes only the navigation).
  void recordViewport(double offset, double width, bool atLatest, const HistoryRailLayout& layout);
  // The full day's top row (in place).
  void recordDetailPosition(const std::optional<QString>& rowID, Timestamp day);

  // Moves the rail by one slot; past the ends, by one calendar day.
  void moveDay(int step, const std::vector<HistoryRailSlot>& slots);
  // Moves the keyboard selection among the groups of the shown day.
  void selectRow(int step);
  // Opens the day `step` days away in the full-day view.
  void changeDetailDay(int step);
  void setQuery(const QString& query);
  void setScope(ActivityScope scope);
  // The open day's filters cleared, then a reload.
  void showAllForDay();
  // The overview's filters cleared, then a reload.
  void showAllActivity();
  void setExpanded(const QString& groupID, bool expanded);
  void raiseDetailLimit(const QString& groupID);
  static constexpr int kDetailPage = 50;
  int detailLimit(const QString& groupID) const { return state_.detailLimits.value(groupID, kDetailPage); }

  // Loads this session's groups on its own worker.
  HistoryLoader& loader() { return *loader_; }
  // Replaces the search for writing that matches now (tests); before the
  // screen is made, which follows the loader.
  void setWritingSearch(LocalSearch& search);

  // How the store operations reach the back and forward history; installed
  // by the application.
  void setOpening(std::function<std::optional<OpeningContext>()> opening) { opening_ = std::move(opening); }
  std::optional<OpeningContext> opening() const { return opening_ ? opening_() : std::nullopt; }

  // HistoryBrowserSeam
  void restoreAnchor(Timestamp anchor) override;
  void setSaveAnchor(std::function<void(Timestamp)> save) override { saveAnchor_ = std::move(save); }
  ActivitySnapshot snapshot() const override { return state_; }
  void restore(const ActivitySnapshot& snapshot) override;
  void browse(AppStore& store) override;
  void focusSearch(AppStore& store) override;
  void redactPresentation(AppStore& store) override;
  void resetPresentation(AppStore& store) override;

Q_SIGNALS:
  void changed();
  void errorChanged();
  void refreshChanged();
  void searchFocusChanged();

private:
  void indexDays();
  // The history page shows, once the place left may be left.
  void show(AppStore& store);

  const Clock& clock_;
  const ZoneSource& zone_;
  ActivitySnapshot state_;
  HistoryViewportNavigation navigation_;
  std::optional<QUuid> indexedVersion_;
  std::unordered_map<double, std::vector<qsizetype>> dayIndex_;
  std::optional<QString> error_;
  QUuid refresh_ = QUuid::createUuid();
  QUuid searchFocus_ = QUuid::createUuid();
  std::optional<ActivityLedger> source_;
  std::function<void(Timestamp)> saveAnchor_;
  QUuid requestID_ = QUuid::createUuid();
  std::function<std::optional<OpeningContext>()> opening_;
  std::unique_ptr<HistoryLoader> loader_;
};

} // namespace velmora
