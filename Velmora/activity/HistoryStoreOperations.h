#pragma once
// The store operations of the history screen: opening the page, focusing its
// search, opening a day in full, opening what an entry names (its passage,
// thought, task or workspace, or the Trash for trashed content), and whether
// the shown groups are out of date. Each records Back places through the
// session's way into the navigation history. GUI thread only.

#include "Velmora/activity/ActivitySession.h"

#include <optional>

namespace velmora {

class AppStore;

// The history page is the one on screen (no settings or search over it).
bool historyVisible(const AppStore& store);
// The ledger changed since the shown groups were computed.
bool historyPending(const AppStore& store, const ActivitySession& session);

void showHistoryDay(AppStore& store, ActivitySession& session, Timestamp day);
void openActivity(AppStore& store, ActivitySession& session, const ActivityGroup& group,
                  const std::optional<QString>& taskID);
// Return on the rail or the day list: opens the selected group, if any.
void openSelectedActivity(AppStore& store, ActivitySession& session);
// Opens a thought from an entry's details.
void openActivityThought(AppStore& store, ActivitySession& session, const QString& thoughtID);
// Back, as the Back command does.
void historyGoBack(AppStore& store, ActivitySession& session);

} // namespace velmora
