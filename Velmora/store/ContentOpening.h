#pragma once
// Bringing writing into view: a thought, a block, a passage inside one, or a
// standalone task. These decide whether the step goes on the Back stack,
// which pages close, what the editor is asked to reveal and how it takes
// focus, and what is remembered (sidebar order, opened date). Every guard
// fails silently. They run on the GUI thread and never wait: where leaving
// is asked about first, the step goes on once the question is answered,
// checking again that what it opens is still there.
//
// Standalone tasks open on the task screen (through the task list seam),
// never in the editor.

#include "Velmora/store/LeaveCheck.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/StoreSeams.h"

#include "core/model/ContentRef.h"

#include <QString>

#include <functional>

namespace velmora {

class AppStore;

// What the shell owns that opening uses: the Back stack and the leave check
// (an empty check lets every departure through). The check runs what
// follows it only while the store is still there.
struct OpeningContext {
  NavigationHistory& navigation;
  LeaveCheck ensureCanLeave;
};

// Runs `leave` through the context's check, or at once without one, with
// the place it leaves: `left`, captured when the departure was asked for;
// or, when another departure went while this one waited for its answer,
// the place that one arrived at, captured as this one goes.
void whenMayLeave(AppStore& store, const OpeningContext& context, NavigationLocation left,
                  std::function<void(NavigationLocation from)> leave);

// What a caller does once what it opened shows: run at once, or once the
// leave question is answered; never when the user stays or the opening
// stopped (what it opens went meanwhile). Whatever it reads, it reads then.
using Opened = std::function<void()>;

// Shows the writing in the editor. `withinWorkspace` keeps the open workspace
// (and selects the writing's card there); otherwise leaving is checked first.
// A Back step is recorded only when the place left is not this very writing.
// A standalone task goes to openStandaloneTask() with the same recordHistory.
void open(AppStore& store, OpeningContext& context, const ContentRef& ref, OpenRequest request, Opened opened = {});

// Shows an available standalone task on the task screen: everywhere, on the
// completed page when it is checked and on all tasks otherwise (never
// today), the only one selected and scrolled to, the table focused. Leaving
// is checked first; the Back step is recorded whenever asked for. The
// session, opened dates and activity are left alone, and nothing is saved.
void openStandaloneTask(AppStore& store, OpeningContext& context, const QString& blockID, bool recordHistory,
                        Opened opened = {});

// Shows the writing that holds `blockID` and scrolls its editor to the block
// once it shows; on writing already shown it only records the reading place
// and scrolls.
void openPassage(AppStore& store, OpeningContext& context, const QString& blockID, const ContentRef& writing,
                 bool alignToTop, bool taskContext);

// For a block: opens the thought that holds it, at that block.
void openSourceContext(AppStore& store, OpeningContext& context, const ContentRef& ref);

} // namespace velmora
