#pragma once
// Keeps the date chips of one document looking as the time says: "Tomorrow"
// becomes "Today" at midnight, a reminder turns red when its moment passes,
// a chip in a ticked to-do looks completed. A pass reads every chip at the
// current moment and lays out again only the chips whose label or emphasis
// changed (markContentsDirty: the text itself is never edited), then waits
// for the earliest moment any chip changes by itself, 50 ms past it so the
// chip is read after the boundary.
//
// Passes run: once at creation; once per event-loop turn after edits, however
// many; at once on timeChanged() (clock set, zone or locale changed, wake,
// the application activated). The clock and the timers are the caller's, so
// tests move time. The chips are followed through the document's edits
// (FollowedChips): a pass after edits reads only the text they touched and
// the chips whose moment of change came; a new zone or locale reads every
// chip. GUI thread only.

#ifndef Q_MOC_RUN
#include "Velmora/editor/chips/FollowedChips.h"
#include "core/dates/DateEnvironment.h"
#include "core/dates/DateMention.h"
#endif

#include <QObject>
#include <QPointer>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class DelayedCall;
class DelayedCalls;

class DateMentionRefresh final : public QObject {
  Q_OBJECT
public:
  // `environment` says what "current" means (read again at each time
  // notice: the zone or locale may have changed); its clock, `delays` and
  // the document outlive the refresher (the document may go first: passes
  // then do nothing).
  DateMentionRefresh(QTextDocument* document, std::function<DateEnvironment()> environment, DelayedCalls& delays,
                     std::function<void()> didRefresh, QObject* parent = nullptr);
  ~DateMentionRefresh() override;

  // One pass at `now`; true when a chip changed.
  bool refresh(Timestamp now);
  void timeChanged();

  // The moment the pending timer waits for (50 ms late), if any.
  std::optional<Timestamp> nextRefresh() const { return nextRefresh_; }

private:
  void textChanged();

  // A chip as the last pass read it: while nothing about it and the
  // environment changed, its look holds until `next`.
  struct Seen {
    DateMention mention;
    bool completed = false;
    std::optional<Timestamp> next;
  };

  QPointer<QTextDocument> document_;
  std::function<DateEnvironment()> source_;
  DateEnvironment environment_;
  FollowedChips<Seen> chips_;
  DelayedCalls& delays_;
  std::function<void()> didRefresh_;
  std::unique_ptr<DelayedCall> timer_;
  std::optional<Timestamp> nextRefresh_;
  bool queued_ = false;
};

} // namespace velmora
